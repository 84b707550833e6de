#pragma once

#include "model/HandCalibration.h"

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace rendivo {

// What the calibration sheet calls once when it ends: with the finished
// calibration, or none (cancelled, skipped, dismissed). Its camera has
// stopped by then.
using HandCalibrationFinish = std::function<void(const std::optional<HandCalibration>& calibration)>;

// Makes the hand calibration sheet for a camera, window-modal over
// `parent`, not yet shown. The sheet lives in a library built after this
// one, so the program's entry hands the factory in; without one the screen
// shows its stand-in sheet.
using HandCalibrationSheetFactory =
    std::function<QDialog*(const QString& deviceID, HandCalibrationFinish onFinish, QWidget* parent)>;

}  // namespace rendivo

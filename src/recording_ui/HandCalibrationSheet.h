#pragma once

#include "model/HandCalibration.h"

#include <QDialog>

#include <optional>

class QPushButton;

namespace rendivo {

// The hand calibration sheet as far as this system goes: calibrating needs
// the hand tracking that is not available here, so the sheet says so and
// finishes without a calibration. With no camera to calibrate it is empty
// but for its "Close" button. Escape and the window's own close finish it
// the same way. GUI thread.
class HandCalibrationSheet : public QDialog {
    Q_OBJECT
public:
    HandCalibrationSheet(const std::optional<QString>& cameraDeviceID, QWidget* parent = nullptr);

    QPushButton* closeButton() const { return m_close; }

signals:
    // The sheet's end, with the finished calibration or none.
    void calibrationFinished(const std::optional<rendivo::HandCalibration>& calibration);

public slots:
    void reject() override;

private:
    QPushButton* m_close = nullptr;
};

}  // namespace rendivo

#pragma once

#include "model/AnnotationEnumerations.h"
#include "model/HandCalibration.h"
#include "platform/TimeSource.h"
#include "recording_ui/HandControlsSupport.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace rendivo {

class AppSettings;
class NewRecordingModel;

// What the "Hand Controls" row and the hand settings popover show and do:
// the hand-control fields of the screen's configuration, the calibration
// status of the chosen camera (read from the settings each time it is asked
// for), and whether the popover and the calibration sheet are shown.
//
// Borrows the screen's model, the settings and the time source, which all
// outlive it. GUI thread only. `changed` follows every change of the
// configuration, the camera list or the settings; the two shown-states
// signal only on a real change.
class HandControlsModel : public QObject {
    Q_OBJECT
public:
    // What the row shows after the mode control.
    enum class Status {
        unsupported,    // no hand tracking on this system
        cameraOff,      // camera switched off or none listed
        none,           // mode Off
        notCalibrated,  // a button that opens the calibration sheet
        ready,
    };

    // The popover's calibration button waits this long after closing the
    // popover, so the sheet does not appear while the popover is still fading.
    static constexpr std::int64_t kCalibrationDelayNs = 180'000'000;

    HandControlsModel(NewRecordingModel& setup, AppSettings& settings, TimeSource& time, HandControlsSupport support,
                      QObject* parent = nullptr);
    ~HandControlsModel() override;

    static QString modeText(HandControlMode mode);
    static QString pointerStyleText(PointerStyle style);
    static QString statusText(Status status);

    bool isSupported() const { return m_support.isAvailable; }
    // Why hand controls cannot be used here; empty while they can, or while nobody knows yet.
    const QString& unsupportedReason() const { return m_support.reason; }
    // The support once the detector has answered; `changed` follows a real change.
    void setSupport(const HandControlsSupport& support);
    // The camera is on and at least one is listed.
    bool cameraUsable() const;
    // The mode control takes clicks: supported and the camera usable.
    bool modeEnabled() const { return isSupported() && cameraUsable(); }
    Status status() const;

    // The stored calibration of the configuration's camera, when usable.
    std::optional<HandCalibration> calibration() const;
    // "Not calibrated yet" or "Calibrated for this camera".
    QString calibrationText() const;
    // "Calibrate…" or "Recalibrate…".
    QString calibrateButtonText() const;
    // Offered only for a chosen camera on a system that tracks hands.
    bool calibrateEnabled() const;
    // "Fist to undo" only applies while drawing.
    bool gestureUndoEnabled() const;

    HandControlMode mode() const;
    PointerStyle pointerStyle() const;
    bool clearAnnotationsOnSourceSwitch() const;
    bool handGestureUndo() const;
    // Store into the configuration; every one keeps working whatever else is off.
    void setMode(HandControlMode mode);
    void setPointerStyle(PointerStyle style);
    void setClearAnnotationsOnSourceSwitch(bool clear);
    void setHandGestureUndo(bool undo);

    bool showHandSettings() const { return m_showHandSettings; }
    void setShowHandSettings(bool show);
    void toggleHandSettings() { setShowHandSettings(!m_showHandSettings); }
    bool showCalibration() const { return m_showCalibration; }
    // Showing the sheet fixes the camera it calibrates.
    void setShowCalibration(bool show);
    // The camera the shown (or last shown) sheet calibrates.
    const std::optional<QString>& calibrationCameraID() const { return m_calibrationCameraID; }

    // The row's "Not calibrated" button: the sheet at once.
    void calibrateFromStatus();
    // The popover's button: closes the popover, then shows the sheet after
    // `kCalibrationDelayNs` on the time source.
    void calibrateFromPopover();
    // The sheet's end: a calibration is stored for the camera the sheet was
    // opened for (replacing an earlier one, saved at once); the sheet closes
    // in every case.
    void finishCalibration(const std::optional<HandCalibration>& calibration);

signals:
    void changed();
    void showHandSettingsChanged(bool shown);
    void showCalibrationChanged(bool shown);

private:
    NewRecordingModel& m_setup;
    AppSettings& m_settings;
    TimeSource& m_time;
    HandControlsSupport m_support;
    bool m_showHandSettings = false;
    bool m_showCalibration = false;
    std::optional<QString> m_calibrationCameraID;
    std::unique_ptr<TimeSource::Timer> m_calibrationDelay;
};

}  // namespace rendivo

/*
 * Keeps no hand-control values of its own: getters read the screen's configuration and the
 * settings each time, and setters write through updateConfiguration or AppSettings::update, whose
 * change signals come back as `changed`. Only a few things live here: the popover's and the
 * sheet's shown-states, the camera fixed for the sheet, and the delay timer. The sheet is reached
 * either at once from the row or through the popover and a one-shot timer. finishCalibration ends
 * it by storing the result and hiding it.
 */
#include "recording_ui/HandControlsModel.h"

#include "model/AnnotationPresets.h"
#include "recording_ui/NewRecordingModel.h"
#include "storage/AppSettings.h"

namespace rendivo {

HandControlsModel::HandControlsModel(NewRecordingModel& setup, AppSettings& settings, TimeSource& time,
                                     HandControlsSupport support, QObject* parent)
    : QObject(parent), m_setup(setup), m_settings(settings), m_time(time), m_support(support) {
    // The three sources are forwarded unfiltered, so listeners refresh on any configuration edit,
    // not only on hand-control fields.
    connect(&m_setup, &NewRecordingModel::configurationChanged, this, &HandControlsModel::changed);
    connect(&m_setup, &NewRecordingModel::camerasChanged, this, &HandControlsModel::changed);
    connect(&m_settings, &AppSettings::dataChanged, this, &HandControlsModel::changed);
}

HandControlsModel::~HandControlsModel() = default;

void HandControlsModel::setSupport(const HandControlsSupport& support) {
    if (m_support == support)
        return;
    m_support = support;
    emit changed();
}

QString HandControlsModel::modeText(HandControlMode mode) {
    switch (mode) {
    case HandControlMode::off: return QStringLiteral("Off");
    case HandControlMode::pointer: return QStringLiteral("Pointer");
    case HandControlMode::pointerDraw: return QStringLiteral("Draw");
    }
    // Reached only for a value outside the enumerators; the label is then empty.
    return {};
}

QString HandControlsModel::pointerStyleText(PointerStyle style) { return AnnotationPresets::pointerStyleLabel(style); }

QString HandControlsModel::statusText(Status status) {
    switch (status) {
    case Status::unsupported: return QStringLiteral("Hand controls are not available on this system");
    case Status::cameraOff: return QStringLiteral("Camera off");
    case Status::none: return {};
    case Status::notCalibrated: return QStringLiteral("Not calibrated");
    case Status::ready: return QStringLiteral("Ready");
    }
    return {};
}

bool HandControlsModel::cameraUsable() const {
    return m_setup.configuration().cameraEnabled && !m_setup.cameras().empty();
}

// The checks run in order and the first failing one wins: unsupported hides a switched-off camera.
// A usable camera with mode Pointer and no stored calibration gives notCalibrated.
HandControlsModel::Status HandControlsModel::status() const {
    if (!isSupported())
        return Status::unsupported;
    if (!cameraUsable())
        return Status::cameraOff;
    if (mode() == HandControlMode::off)
        return Status::none;
    return calibration() ? Status::ready : Status::notCalibrated;
}

std::optional<HandCalibration> HandControlsModel::calibration() const {
    return m_settings.handCalibration(m_setup.configuration().cameraDeviceID);
}

QString HandControlsModel::calibrationText() const {
    return calibration() ? QStringLiteral("Calibrated for this camera") : QStringLiteral("Not calibrated yet");
}

QString HandControlsModel::calibrateButtonText() const {
    return calibration() ? QStringLiteral("Recalibrate…") : QStringLiteral("Calibrate…");
}

bool HandControlsModel::calibrateEnabled() const {
    // Needs a chosen camera ID but not a listed or switched-on camera, unlike modeEnabled.
    return isSupported() && m_setup.configuration().cameraDeviceID.has_value();
}

bool HandControlsModel::gestureUndoEnabled() const { return mode() == HandControlMode::pointerDraw; }

HandControlMode HandControlsModel::mode() const { return m_setup.configuration().handControls; }
PointerStyle HandControlsModel::pointerStyle() const { return m_setup.configuration().pointerStyle; }
bool HandControlsModel::clearAnnotationsOnSourceSwitch() const {
    return m_setup.configuration().clearAnnotationsOnSourceSwitch;
}
bool HandControlsModel::handGestureUndo() const { return m_setup.configuration().handGestureUndo; }

void HandControlsModel::setMode(HandControlMode mode) {
    // A disabled control takes no clicks; the stored mode is left alone.
    if (!modeEnabled())
        return;
    m_setup.updateConfiguration([mode](RecordingConfiguration& c) { c.handControls = mode; });
}

void HandControlsModel::setPointerStyle(PointerStyle style) {
    m_setup.updateConfiguration([style](RecordingConfiguration& c) { c.pointerStyle = style; });
}

void HandControlsModel::setClearAnnotationsOnSourceSwitch(bool clear) {
    m_setup.updateConfiguration([clear](RecordingConfiguration& c) { c.clearAnnotationsOnSourceSwitch = clear; });
}

void HandControlsModel::setHandGestureUndo(bool undo) {
    // Unlike the pointer-style and clear-on-switch setters, this one is ignored unless the mode is
    // Draw.
    if (!gestureUndoEnabled())
        return;
    m_setup.updateConfiguration([undo](RecordingConfiguration& c) { c.handGestureUndo = undo; });
}

void HandControlsModel::setShowHandSettings(bool show) {
    if (m_showHandSettings == show)
        return;
    m_showHandSettings = show;
    emit showHandSettingsChanged(show);
}

void HandControlsModel::setShowCalibration(bool show) {
    if (m_showCalibration == show)
        return;
    // Only opening captures the camera, so later changes of the configuration's camera do not move
    // a sheet already open, and hiding keeps the last ID.
    if (show)
        m_calibrationCameraID = m_setup.configuration().cameraDeviceID;
    m_showCalibration = show;
    emit showCalibrationChanged(show);
}

void HandControlsModel::calibrateFromStatus() { setShowCalibration(true); }

void HandControlsModel::calibrateFromPopover() {
    if (!calibrateEnabled())
        return;
    setShowHandSettings(false);
    // A second press while waiting restarts the wait; the timer goes with the model.
    m_calibrationDelay =
        m_time.startTimer(kCalibrationDelayNs, [this] { setShowCalibration(true); }, TimerRepeat::once);
}

void HandControlsModel::finishCalibration(const std::optional<HandCalibration>& calibration) {
    // Nothing is stored when the sheet ended without a calibration or was opened without a camera
    // ID; the ID is copied out before the settings update runs.
    if (calibration && m_calibrationCameraID) {
        const QString camera = *m_calibrationCameraID;
        // `update` saves the settings.
        m_settings.update([&](AppSettingsData& d) { d.handCalibrations[camera] = *calibration; });
    }
    // Runs whether or not anything was stored; when the sheet is already hidden it does nothing.
    setShowCalibration(false);
}

}  // namespace rendivo

#include "moc_HandControlsModel.cpp"

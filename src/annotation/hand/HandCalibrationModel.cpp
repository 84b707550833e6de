/*
 * Runs the four-corner hand calibration from the fingertip observations that the session's tracker
 * delivers. handleObservation keeps a sliding window of recent fingertip samples and captures a
 * corner once the tip has stayed still for nearly the whole window. capture advances the step and
 * beeps, and captureNow and redoLast let the user capture or undo a corner by hand. result turns
 * the four captured camera points into a HandCalibration only when Homography::from accepts them
 * against the unit square; canSave and prompt both depend on that. Each handled observation,
 * capture, redo and start failure emits changed.
 */
#include "annotation/hand/HandCalibrationModel.h"

#include "annotation/hand/HandCalibrationSession.h"
#include "annotation/hand/HandTrackingService.h"
#include "model/Error.h"
#include "model/Homography.h"
#include "platform/DesktopServices.h"
#include "platform/MediaSample.h"

#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Converts nanoseconds to seconds, the unit of the observation timestamps and of
// m_lastCaptureTime, so that captureNow's times compare with the tracked ones.
double hostSecondsNow() { return static_cast<double>(hostTimeNowNs()) / 1e9; }

}  // namespace

HandCalibrationModel::HandCalibrationModel(QString deviceID, std::unique_ptr<HandCalibrationSession> camera,
                                           DesktopServices& desktop, Clock clock)
    : m_deviceID(std::move(deviceID)),
      m_camera(std::move(camera)),
      m_desktop(desktop),
      m_clock(clock ? std::move(clock) : Clock(hostSecondsNow)) {}

HandCalibrationModel::~HandCalibrationModel() = default;

QString HandCalibrationModel::promptOf(Step step) {
    switch (step) {
    case Step::topLeft: return QStringLiteral("Point your index finger at the TOP-LEFT corner of your screen");
    case Step::topRight: return QStringLiteral("Now the TOP-RIGHT corner");
    case Step::bottomRight: return QStringLiteral("Now the BOTTOM-RIGHT corner");
    case Step::bottomLeft: return QStringLiteral("And the BOTTOM-LEFT corner");
    case Step::done: return QStringLiteral("Calibration complete");
    }
    // Reached only for a value outside the enum, which returns an empty prompt.
    return {};
}

QString HandCalibrationModel::unusableCornersPrompt() {
    return QStringLiteral("These corners do not outline your screen — redo them");
}

QString HandCalibrationModel::prompt() const {
    // Four corners without a mapping would otherwise read as a success and
    // then save nothing.
    if (m_step == Step::done && !canSave())
        return unusableCornersPrompt();
    return promptOf(m_step);
}

// Builds a full result, including the homography check, on every call.
bool HandCalibrationModel::canSave() const { return m_step == Step::done && result().has_value(); }

QVariant HandCalibrationModel::fingertipValue() const { return m_fingertip ? QVariant(*m_fingertip) : QVariant(); }

QCoro::Task<> HandCalibrationModel::start() {
    // The observer and the code after the await check this guard, so nothing touches the model
    // once it has been destroyed, even while the camera still delivers frames or start is
    // suspended.
    const QPointer<HandCalibrationModel> self(this);
    m_camera->tracker().setOnObservation([self](const HandObservation& observation) {
        if (self)
            self->handleObservation(observation);
    });
    const QString deviceID = m_deviceID;
    try {
        co_await m_camera->start(deviceID);
    } catch (const std::exception& failure) {
        if (self) {
            // Only the error's description is kept, and changed lets the view show its warning
            // row.
            self->m_error = errorInfo(failure).description;
            emit self->changed();
        }
    }
}

QCoro::Task<> HandCalibrationModel::stop() { co_await m_camera->stop(); }

void HandCalibrationModel::handleObservation(const HandObservation& observation) {
    const double t = observation.timestamp;
    m_analysisFPS = m_camera->tracker().stats().analysisFPS;
    m_confidence = observation.confidence;
    // Losing the hand, low confidence or a finished calibration resets the window and progress, so
    // a dwell always restarts from nothing.
    if (observation.confidence < kMinimumConfidence || m_step == Step::done || !observation.indexTip) {
        m_fingertip.reset();
        m_recent.clear();
        m_dwellProgress = 0;
        emit changed();
        return;
    }
    const QPointF tip = *observation.indexTip;
    m_fingertip = tip;
    m_recent.push_back({t, tip});
    // Keeps only samples at most kDwellSeconds (0.9 s) older than the newest one.
    std::erase_if(m_recent, [t](const Sample& sample) { return t - sample.time > kDwellSeconds; });
    // The sample pushed above is never erased (t - t = 0), so front() always exists.
    const double oldest = m_recent.front().time;
    // Judged only when more than 1.2 s have passed since the last capture and the window spans at
    // least 0.855 s. For example, samples from 10.00 to 10.88 with a capture at 8.0 span 0.88 with
    // a gap of 2.88, so the window is judged.
    if (t - m_lastCaptureTime > kRecaptureGapSeconds && t - oldest >= kJudgedAfterSeconds) {
        // Every sample in the window must lie within kStillRadius of the newest tip.
        const bool still = std::all_of(m_recent.begin(), m_recent.end(), [tip](const Sample& sample) {
            return std::hypot(sample.point.x() - tip.x(), sample.point.y() - tip.y()) < kStillRadius;
        });
        if (still) {
            m_dwellProgress = 1;
            capture(tip, t);  // emits
            return;
        }
        // Movement clears the window, so the next judgement waits for a full new span.
        m_dwellProgress = 0;
        m_recent.clear();
    } else {
        // Progress is span / 0.9, capped at 1; a 0.45 s span gives 0.5. During the recapture gap
        // it can reach 1 without a capture.
        m_dwellProgress = std::min((t - oldest) / kDwellSeconds, 1.0);
    }
    emit changed();
}

void HandCalibrationModel::capture(QPointF point, double time) {
    if (m_step == Step::done)
        return;
    m_captured.push_back(point);
    m_lastCaptureTime = time;
    m_recent.clear();
    m_dwellProgress = 0;
    // Steps run 0 to 4, so the fourth capture reaches done and the captured count always equals
    // the step index.
    m_step = Step(int(m_step) + 1);
    m_desktop.beep();
    emit changed();
}

void HandCalibrationModel::captureNow() {
    if (!canCaptureNow())
        return;
    // Uses m_clock so that this capture's time counts toward the recapture gap that later
    // observations check.
    capture(*m_fingertip, m_clock());
}

void HandCalibrationModel::redoLast() {
    if (!canRedo())
        return;
    m_captured.pop_back();
    // Stepping back by one keeps the step index equal to the captured count.
    m_step = Step(int(m_step) - 1);
    emit changed();
}

std::optional<HandCalibration> HandCalibrationModel::result(const QDateTime& now) const {
    if (m_captured.size() != 4)
        return std::nullopt;
    HandCalibration calibration{m_deviceID, m_captured, now};
    // Corners for which no homography onto the unit square is found give no result, which makes
    // prompt show the redo message at done.
    if (!Homography::from(calibration.cameraPoints, HandCalibration::unitSquare()))
        return std::nullopt;
    return calibration;
}

}  // namespace rendivo

#include "moc_HandCalibrationModel.cpp"

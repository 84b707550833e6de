/*
 * Wires and unwires hand controls for a running take. `configure` builds the input, the session
 * bridge and the tracker from the coordinator's presentation. It installs a camera analysis tap
 * that reaches the tracker only through a shared TapLink, and it moves the chain into the
 * coordinator. `setMode` turns the chain on or off mid-take, `stop` takes it down, and `route`
 * picks the whiteboard or the annotation bridge as the input's sink. The link is nulled before the
 * tracker is released.
 */
#include "recording/HandControlChain.h"

#include "capture/CameraCaptureService.h"
#include "model/Json.h"
#include "model/LogCategories.h"
#include "recording/RecordingCoordinator.h"
#include "recording/TakePresentation.h"
#include "storage/AppSettings.h"

#include <mutex>

namespace rendivo {

// What the camera's analysis tap holds instead of the tracker itself: the
// tracker is dropped on the GUI thread while the capture queue may be inside
// a tap call, so the call and the unlinking take turns on this lock.
struct HandControlChain::TapLink {
    // Held by each tap call and by unlinkTap, so clearing the tracker waits for any submit already
    // under way.
    std::mutex lock;
    // Not owning; once it is null, tap calls do nothing.
    HandTracker* tracker = nullptr;
};

HandControlChain::HandControlChain(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

HandControlChain::~HandControlChain() { unlinkTap(); }

// After this returns, no tap call can reach the old tracker, even if the camera still holds the
// lambda and with it the link.
void HandControlChain::unlinkTap() {
    if (!m_tap)
        return;
    std::lock_guard hold(m_tap->lock);
    m_tap->tracker = nullptr;
}

void HandControlChain::configure(CameraCaptureService& camera, HandControlMode mode,
                                 const std::optional<QString>& deviceID) {
    RecordingCoordinator& c = m_coordinator;
    AnnotationSession* session = c.annotationSession();
    if (!session)
        return;
    TakePresentation& presentation = c.presentation();

    const std::optional<HandCalibration> calibration = c.settings().handCalibration(deviceID);
    const std::optional<Homography> homography = calibration ? calibration->homography() : std::nullopt;

    // Without a calibration the homography is empty; drawing is enabled only for pointerDraw.
    std::unique_ptr<HandInput> input = presentation.makeHandInput(homography, mode == HandControlMode::pointerDraw);
    // With no configuration the undo gesture defaults to on.
    input->setUndoGestureEnabled(c.configuration() ? c.configuration()->handGestureUndo : true);
    std::unique_ptr<HandInputSink> bridge = presentation.makeHandSessionBridge(*session);
    // The input starts on the session bridge; route below may switch it to the whiteboard.
    input->setSink(bridge.get());

    std::unique_ptr<HandTracker> tracker = presentation.makeHandTracker(kMaxAnalysedFramesPerSecond);
    tracker->deliverTo(input.get(), c.handObservationGate());

    // The old link is nulled before it is replaced, so a tap still holding it stops reaching the
    // previous tracker.
    unlinkTap();
    m_tap = std::make_shared<TapLink>();
    m_tap->tracker = tracker.get();
    // The lambda captures the shared link by value, so the link outlives m_tap for as long as the
    // camera keeps the tap.
    camera.setAnalysisTap([link = m_tap](const VideoFrame& frame, double presentationSeconds) {
        std::lock_guard hold(link->lock);
        if (link->tracker)
            link->tracker->submit(frame, presentationSeconds);
    });
    // The tracker is warmed up here but not started; setMode starts it after configure.
    tracker->warmUp();

    c.setHandTracker(std::move(tracker));
    c.setHandInput(std::move(input));
    c.setHandSessionBridge(std::move(bridge));
    c.setHandTrackingAvailable(true);
    // Runs after setHandInput because route reads the input from the coordinator.
    route();
    qCInfo(log::hand, "Hand controls %s, calibration %s", qPrintable(json::enumName(mode)),
           calibration ? "loaded" : "mirrored fallback");
}

void HandControlChain::setMode(HandControlMode mode) {
    RecordingCoordinator& c = m_coordinator;
    // Ignored unless a take is running.
    if (!c.state().isRunning())
        return;
    c.setHandControlsValue(mode);
    if (AnnotationSession* session = c.annotationSession())
        session->setHandControls(mode);
    QString message;
    if (mode == HandControlMode::off) {
        stop();
        message = QStringLiteral("Hand controls off");
    } else {
        // The chain is built only when none exists and a camera service is present; otherwise only
        // drawing is toggled on the existing input.
        if (!c.handTracker() && c.cameraService()) {
            const std::optional<QString> deviceID =
                c.configuration() ? c.configuration()->cameraDeviceID : std::optional<QString>();
            configure(*c.cameraService(), mode, deviceID);
            if (HandTracker* tracker = c.handTracker())
                tracker->start();
        }
        if (HandInput* input = c.handInput())
            input->setDrawingEnabled(mode == HandControlMode::pointerDraw);
        message = mode == HandControlMode::pointerDraw ? QStringLiteral("Hand Draw") : QStringLiteral("Hand Pointer");
    }
    if (RecordingBar* bar = c.hud())
        bar->flash(message, kFlashSeconds);
}

void HandControlChain::stop() {
    RecordingCoordinator& c = m_coordinator;
    if (HandInput* input = c.handInput())
        input->reset();
    // The tap is cleared and the link nulled before the tracker is stopped and released, so a late
    // tap call cannot reach a released tracker.
    if (CameraCaptureService* camera = c.cameraService())
        camera->setAnalysisTap({});
    unlinkTap();
    m_tap.reset();
    if (HandTracker* tracker = c.handTracker())
        tracker->stop();
    c.setHandTracker(nullptr);
    c.setHandInput(nullptr);
    c.setHandSessionBridge(nullptr);
    c.setHandTrackingAvailable(false);
    if (BoardWindow* board = c.whiteboard())
        board->content().clearPointer();
}

void HandControlChain::route() {
    RecordingCoordinator& c = m_coordinator;
    HandInput* input = c.handInput();
    if (!input)
        return;
    BoardWindow* board = c.whiteboard();
    // The whiteboard gets hand input only when it exists, is visible and has an input bridge; the
    // annotation pointer is then hidden.
    if (board && board->isVisible() && c.whiteboardInputBridge()) {
        input->setSink(c.whiteboardInputBridge());
        if (AnnotationSession* session = c.annotationSession())
            session->hidePointer();
        return;
    }
    // Otherwise the input goes back to the session bridge, and any board pointer is cleared.
    input->setSink(c.handSessionBridge());
    if (board)
        board->content().clearPointer();
}

}  // namespace rendivo

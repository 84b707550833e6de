/*
 * Stores each coordinator property through one of three rules from the header's templates. Values
 * go through assignTracked and signal only when the new value compares unequal. Presentation
 * objects go through assignObject and signal on every assignment. Capture services and the ticker
 * go through assignService and signal only when the pointer changes. In the last two rules, the
 * replaced object is held in a local and destroyed when the setter returns, after the signal's
 * direct connections have run. presentedError, both callbacks and the segment list skip the
 * comparison and always signal.
 */
#include "recording/CoordinatorProperties.h"

#include "capture/CameraCaptureService.h"
#include "capture/EventCaptureService.h"
#include "capture/MicrophoneCaptureService.h"
#include "capture/SystemAudioCaptureService.h"
#include "recording/CameraPreviewFeed.h"

namespace rendivo {

// Only the media clock takes an argument; every other field starts from its in-class initializer.
// A new store therefore reads state idle, elapsed 0, cursor highlight on, annotation mode interact
// and hand controls off.
CoordinatorProperties::CoordinatorProperties(std::function<HostTimeNs()> hostClock, QObject* parent)
    : QObject(parent), m_clock(std::move(hostClock)) {}

// Defined here, where the capture service and preview headers are included, because destroying a
// unique_ptr needs the complete type. Members go in reverse declaration order: failure stops,
// active switch, countdown token, ticker and segments first. The take's objects follow, from the
// countdown back to the whiteboard, and the clock goes last.
CoordinatorProperties::~CoordinatorProperties() = default;

// Signals only when the new state compares unequal to the stored one.
void CoordinatorProperties::setState(const RecordingState& value) { assignTracked(m_state, value, &CoordinatorProperties::stateChanged); }

// An exact double comparison: a tick that computes the same elapsed value stays silent.
void CoordinatorProperties::setElapsed(double value) { assignTracked(m_elapsed, value, &CoordinatorProperties::elapsedChanged); }

void CoordinatorProperties::setCameraEnabled(bool value) { assignTracked(m_cameraEnabled, value, &CoordinatorProperties::cameraEnabledChanged); }

void CoordinatorProperties::setCursorHighlightEnabled(bool value) { assignTracked(m_cursorHighlightEnabled, value, &CoordinatorProperties::cursorHighlightEnabledChanged); }

void CoordinatorProperties::setChapterCount(int value) { assignTracked(m_chapterCount, value, &CoordinatorProperties::chapterCountChanged); }

void CoordinatorProperties::setZoomMarkerCount(int value) { assignTracked(m_zoomMarkerCount, value, &CoordinatorProperties::zoomMarkerCountChanged); }

void CoordinatorProperties::setRetakeCount(int value) { assignTracked(m_retakeCount, value, &CoordinatorProperties::retakeCountChanged); }

void CoordinatorProperties::setCameraAvailable(bool value) { assignTracked(m_cameraAvailable, value, &CoordinatorProperties::cameraAvailableChanged); }

void CoordinatorProperties::setIsWhiteboardVisible(bool value) { assignTracked(m_isWhiteboardVisible, value, &CoordinatorProperties::isWhiteboardVisibleChanged); }

void CoordinatorProperties::setIsTeleprompterVisible(bool value) { assignTracked(m_isTeleprompterVisible, value, &CoordinatorProperties::isTeleprompterVisibleChanged); }

void CoordinatorProperties::setHasScript(bool value) { assignTracked(m_hasScript, value, &CoordinatorProperties::hasScriptChanged); }

// No comparison: every call emits, even when the same error, or none, is assigned again.
void CoordinatorProperties::setPresentedError(const OptionalError& value) {
    m_presentedError = value;
    emit presentedErrorChanged();
}

void CoordinatorProperties::setWarnings(const QStringList& value) { assignTracked(m_warnings, value, &CoordinatorProperties::warningsChanged); }

// std::function cannot be compared, so every assignment signals, including one of an empty
// callback.
void CoordinatorProperties::setOnFinished(const FinishedCallback& value) {
    m_onFinished = value;
    emit onFinishedChanged();
}

// Like onFinished, this signals on every assignment because callbacks cannot be compared.
void CoordinatorProperties::setOnIdle(const IdleCallback& value) {
    m_onIdle = value;
    emit onIdleChanged();
}

// The annotationMode property declares no WRITE accessor, so this setter is reached only from C++.
void CoordinatorProperties::setAnnotationModeValue(AnnotationMode value) { assignTracked(m_annotationMode, value, &CoordinatorProperties::annotationModeChanged); }

// The handControls property has no WRITE accessor either; only C++ callers reach this.
void CoordinatorProperties::setHandControlsValue(HandControlMode value) { assignTracked(m_handControls, value, &CoordinatorProperties::handControlsChanged); }

void CoordinatorProperties::setHandTrackingAvailable(bool value) { assignTracked(m_handTrackingAvailable, value, &CoordinatorProperties::handTrackingAvailableChanged); }

// Compares the whole vector element by element, so appending one change signals and assigning an
// equal copy does not.
void CoordinatorProperties::setPendingSources(const SourceChanges& value) { assignTracked(m_pendingSources, value, &CoordinatorProperties::pendingSourcesChanged); }

void CoordinatorProperties::setIsSwitchingSource(bool value) { assignTracked(m_isSwitchingSource, value, &CoordinatorProperties::isSwitchingSourceChanged); }

void CoordinatorProperties::setTakeGeneration(int value) { assignTracked(m_takeGeneration, value, &CoordinatorProperties::takeGenerationChanged); }

// An empty optional and an index of 0 differ, so clearing a pending index of 0 still signals.
void CoordinatorProperties::setPendingSegmentIndex(const OptionalIndex& value) { assignTracked(m_pendingSegmentIndex, value, &CoordinatorProperties::pendingSegmentIndexChanged); }

void CoordinatorProperties::setPendingSegmentFailed(bool value) { assignTracked(m_pendingSegmentFailed, value, &CoordinatorProperties::pendingSegmentFailedChanged); }

void CoordinatorProperties::setCurrentSelection(const OptionalSelection& value) { assignTracked(m_currentSelection, value, &CoordinatorProperties::currentSelectionChanged); }

void CoordinatorProperties::setCurrentSourceLabel(const QString& value) { assignTracked(m_currentSourceLabel, value, &CoordinatorProperties::currentSourceLabelChanged); }

void CoordinatorProperties::setSourceUnavailable(bool value) { assignTracked(m_sourceUnavailable, value, &CoordinatorProperties::sourceUnavailableChanged); }

void CoordinatorProperties::setScenes(const Scenes& value) { assignTracked(m_scenes, value, &CoordinatorProperties::scenesChanged); }

// The cameraLayout property is read-only as well; this is its only setter.
void CoordinatorProperties::setCameraLayoutValue(const WebcamLayout& value) { assignTracked(m_cameraLayout, value, &CoordinatorProperties::cameraLayoutChanged); }

void CoordinatorProperties::setSceneSourceUnavailable(const OptionalText& value) { assignTracked(m_sceneSourceUnavailable, value, &CoordinatorProperties::sceneSourceUnavailableChanged); }

void CoordinatorProperties::setProject(const OptionalProject& value) { assignTracked(m_project, value, &CoordinatorProperties::projectChanged); }

void CoordinatorProperties::setPackage(const OptionalPackage& value) { assignTracked(m_package, value, &CoordinatorProperties::packageChanged); }

void CoordinatorProperties::setConfiguration(const OptionalConfiguration& value) { assignTracked(m_configuration, value, &CoordinatorProperties::configurationChanged); }

// Window IDs compare in order, so the same windows in another order count as a change.
void CoordinatorProperties::setHiddenWindows(const WindowIDs& value) { assignTracked(m_hiddenWindows, value, &CoordinatorProperties::hiddenWindowsChanged); }

void CoordinatorProperties::setStopRequestedDuringCountdown(bool value) { assignTracked(m_stopRequestedDuringCountdown, value, &CoordinatorProperties::stopRequestedDuringCountdownChanged); }

void CoordinatorProperties::setStartCancelled(bool value) { assignTracked(m_startCancelled, value, &CoordinatorProperties::startCancelledChanged); }

void CoordinatorProperties::setTicksSinceCheckpoint(int value) { assignTracked(m_ticksSinceCheckpoint, value, &CoordinatorProperties::ticksSinceCheckpointChanged); }

// Signals even when both the old and the new board are null; the replaced board is destroyed after
// the signal.
void CoordinatorProperties::setWhiteboard(std::unique_ptr<BoardWindow> value) {
    assignObject(m_whiteboard, std::move(value), &CoordinatorProperties::whiteboardChanged);
}

// Moves the board out and leaves the field null, signalling even if it was already null. Unlike
// setWhiteboard(nullptr), the board is not destroyed here but lives as long as the caller keeps
// it.
std::unique_ptr<BoardWindow> CoordinatorProperties::releaseWhiteboard() {
    std::unique_ptr<BoardWindow> board = std::move(m_whiteboard);
    emit whiteboardChanged();
    return board;
}

void CoordinatorProperties::setWhiteboardRecorder(std::unique_ptr<BoardRecorder> value) {
    assignObject(m_whiteboardRecorder, std::move(value), &CoordinatorProperties::whiteboardRecorderChanged);
}

void CoordinatorProperties::setAnnotationSession(std::unique_ptr<AnnotationSession> value) {
    assignObject(m_annotationSession, std::move(value), &CoordinatorProperties::annotationSessionChanged);
}

void CoordinatorProperties::setAnnotationOverlay(std::unique_ptr<AnnotationOverlay> value) {
    assignObject(m_annotationOverlay, std::move(value), &CoordinatorProperties::annotationOverlayChanged);
}

void CoordinatorProperties::setHandInput(std::unique_ptr<HandInput> value) {
    assignObject(m_handInput, std::move(value), &CoordinatorProperties::handInputChanged);
}

void CoordinatorProperties::setHandTracker(std::unique_ptr<HandTracker> value) {
    assignObject(m_handTracker, std::move(value), &CoordinatorProperties::handTrackerChanged);
}

void CoordinatorProperties::setHandSessionBridge(std::unique_ptr<HandInputSink> value) {
    assignObject(m_handSessionBridge, std::move(value), &CoordinatorProperties::handSessionBridgeChanged);
}

void CoordinatorProperties::setWhiteboardInputBridge(std::unique_ptr<HandInputSink> value) {
    assignObject(m_whiteboardInputBridge, std::move(value), &CoordinatorProperties::whiteboardInputBridgeChanged);
}

void CoordinatorProperties::setTeleprompter(std::unique_ptr<PrompterPanel> value) {
    assignObject(m_teleprompter, std::move(value), &CoordinatorProperties::teleprompterChanged);
}

// Signals only when the pointer changes, so assigning null over null is silent; the replaced
// service is destroyed after the signal, when the setter returns.
void CoordinatorProperties::setSystemAudioService(std::unique_ptr<SystemAudioCaptureService> value) {
    assignService(m_systemAudioService, std::move(value), &CoordinatorProperties::systemAudioServiceChanged);
}

// The scene director, unlike the services, signals on every assignment.
void CoordinatorProperties::setSceneDirector(std::unique_ptr<SceneSwitcher> value) {
    assignObject(m_sceneDirector, std::move(value), &CoordinatorProperties::sceneDirectorChanged);
}

void CoordinatorProperties::setMicrophoneService(std::unique_ptr<MicrophoneCaptureService> value) {
    assignService(m_microphoneService, std::move(value), &CoordinatorProperties::microphoneServiceChanged);
}

void CoordinatorProperties::setCameraService(std::unique_ptr<CameraCaptureService> value) {
    assignService(m_cameraService, std::move(value), &CoordinatorProperties::cameraServiceChanged);
}

void CoordinatorProperties::setEventService(std::unique_ptr<EventCaptureService> value) {
    assignService(m_eventService, std::move(value), &CoordinatorProperties::eventServiceChanged);
}

void CoordinatorProperties::setHud(std::unique_ptr<RecordingBar> value) {
    assignObject(m_hud, std::move(value), &CoordinatorProperties::hudChanged);
}

void CoordinatorProperties::setCountdown(std::unique_ptr<CountdownDisplay> value) {
    assignObject(m_countdown, std::move(value), &CoordinatorProperties::countdownChanged);
}

// Signals on every assignment; the old feed is deleted when the setter returns, after the signal.
void CoordinatorProperties::setCameraPreview(std::unique_ptr<CameraPreviewFeed> value) {
    assignObject(m_cameraPreview, std::move(value), &CoordinatorProperties::cameraPreviewChanged);
}

// No equality check: the list is swapped in and segmentsChanged emitted every time, and the
// previous segments are destroyed after the signal.
void CoordinatorProperties::setSegments(std::vector<ScreenSegment> segments) {
    std::vector<ScreenSegment> old = std::exchange(m_segments, std::move(segments));
    emit segmentsChanged();
}

// Follows the service rule: signals only when the timer pointer changes, and the old timer is
// destroyed when the setter returns.
void CoordinatorProperties::setTicker(std::unique_ptr<TimeSource::Timer> ticker) {
    assignService(m_ticker, std::move(ticker), &CoordinatorProperties::tickerChanged);
}

// Compares the optional tokens, so clearing a held token or replacing it with an unequal one
// signals.
void CoordinatorProperties::setCountdownTask(const std::optional<CancelToken>& token) {
    assignTracked(m_countdownTask, token, &CoordinatorProperties::countdownTaskChanged);
}

void CoordinatorProperties::setActiveSwitch(const std::optional<Completion<bool>>& completion) {
    assignTracked(m_activeSwitch, completion, &CoordinatorProperties::activeSwitchChanged);
}

// Maps compare key by key and value by value, so an equal map of stops stays silent.
void CoordinatorProperties::setFailureStops(const FailureStops& stops) {
    assignTracked(m_failureStops, stops, &CoordinatorProperties::failureStopsChanged);
}

// Mutates the stored vector through the callback, then always signals, even if nothing changed. If
// the callback throws, the exception leaves with whatever it already changed in place and no
// signal sent.
void CoordinatorProperties::updateSegments(const std::function<void(std::vector<ScreenSegment>&)>& change) {
    change(m_segments);
    emit segmentsChanged();
}

}  // namespace rendivo

#include "moc_CoordinatorProperties.cpp"

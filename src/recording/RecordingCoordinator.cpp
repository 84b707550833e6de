/*
 * Implements the coordinator's public entry points. Most of them forward to the helper member that
 * owns that part of a take: start, preparation, ticker, hands, markers, source switching, scene
 * host, stop or track failures. It keeps here what those parts share: scene activation and the
 * scene snapshot, hiding application windows around a take, choosing a capture screen, building
 * segments with a failure path back to the GUI thread, and calibrating encoders ahead of a take.
 * State and shared values live in CoordinatorProperties, and a state-change handler holds encoder
 * calibration back whenever the state is not idle.
 */
#include "recording/RecordingCoordinator.h"

#include "capture/CameraCaptureService.h"
#include "capture/EncoderCostCalibrator.h"
#include "capture/ScreenDisplayLookup.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/ShareableContent.h"
#include "recording/CaptureSourceResolver.h"
#include "recording/TakePresentation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace rendivo {

// The platform bundle is moved in, and its host clock is also handed to CoordinatorProperties.
RecordingCoordinator::RecordingCoordinator(ProjectStore& projectStore, AppSettings& settings,
                                           PermissionGate& permissions, AssetLibrary& assets,
                                           RecordingPlatform platform, TakePresentation& presentation,
                                           QObject* parent)
    : CoordinatorProperties(platform.hostClock, parent),
      m_projectStore(projectStore),
      m_settings(settings),
      m_permissions(permissions),
      m_assets(assets),
      m_platform(std::move(platform)),
      m_presentation(presentation) {
    // No encoder calibration runs beside a take, from its preparation to
    // its end: it would delay the start and measure the take's own load.
    // Those asked for meanwhile (at a segment's stop) run after it.
    connect(this, &CoordinatorProperties::stateChanged, this, [this] {
        // Returning to idle drops the pause so that held calibrations may run. The first non-idle
        // state takes the pause, and later changes keep it: preparing, then countdown, then
        // recording takes it once.
        if (state().is(RecordingState::Case::idle))
            m_calibrationPause.reset();
        else if (!m_calibrationPause)
            m_calibrationPause = EncoderCostCalibrator::yieldToTake();
    });
}

// Destroying the coordinator in the middle of a take (at process exit, or
// before the stop exists) releases every service of the take through the
// properties' members, the clock last.
RecordingCoordinator::~RecordingCoordinator() = default;

// The bodies of the take's steps build on these checks: a call outside the
// states that accept it returns at once and changes nothing.

QCoro::Task<> RecordingCoordinator::startRecording(const RecordingConfiguration& configuration) {
    return m_start.startRecording(configuration);
}

void RecordingCoordinator::cancelCountdown() { m_start.cancelCountdown(); }

void RecordingCoordinator::pause() { m_takeTicker.pause(); }

void RecordingCoordinator::resume() { m_takeTicker.resume(); }

QCoro::Task<> RecordingCoordinator::prepare(const RecordingConfiguration& configuration) {
    return m_preparation.prepare(configuration);
}

QCoro::Task<> RecordingCoordinator::abortStart() { return m_preparation.abortStart(); }

void RecordingCoordinator::beginRecording() { m_start.beginRecording(); }

void RecordingCoordinator::tick() { m_takeTicker.tick(); }

void RecordingCoordinator::checkpoint() { m_takeTicker.checkpoint(); }

void RecordingCoordinator::startTicker() { m_takeTicker.startTicker(); }

void RecordingCoordinator::configureHandControls(CameraCaptureService& camera, HandControlMode mode,
                                                 const std::optional<QString>& deviceID) {
    m_hands.configure(camera, mode, deviceID);
}

void RecordingCoordinator::stopHandControls() { m_hands.stop(); }

void RecordingCoordinator::routeHandInput() { m_hands.route(); }

// Passes the coordinator itself as host, so each activation the switcher applies comes back
// through didActivateScene.
std::unique_ptr<SceneSwitcher> RecordingCoordinator::makeSceneDirector(const std::vector<RecordingScene>& scenes) {
    return m_presentation.makeSceneSwitcher(scenes, *this);
}

// Appends only text not already present, with one setWarnings call per new text. For example,
// ["a"] plus "a" stays ["a"], while ["a"] plus "b" becomes ["a", "b"].
void RecordingCoordinator::appendWarning(const QString& text) {
    if (warnings().contains(text))
        return;
    QStringList updated = warnings();
    updated << text;
    setWarnings(updated);
}

QCoro::Task<> RecordingCoordinator::stop() { return m_stop.stop(); }

// During a countdown the countdown is cancelled at once. During preparation only the
// startCancelled flag is set. In any other state nothing happens.
void RecordingCoordinator::cancelStart() {
    if (state().is(RecordingState::Case::countdown))
        cancelCountdown();
    else if (state().is(RecordingState::Case::preparing))
        setStartCancelled(true);
}

void RecordingCoordinator::trackLost(const TrackFailures::Failure& failure) { m_trackFailures.trackLost(failure); }

void RecordingCoordinator::reportMicrophoneTooHot() { m_trackFailures.reportMicrophoneTooHot(); }

void RecordingCoordinator::addChapter() { m_markers.addChapter(); }

void RecordingCoordinator::addZoomMarker() { m_markers.addZoomMarker(); }

void RecordingCoordinator::markRetake() { m_markers.markRetake(); }

void RecordingCoordinator::markMistake() { m_markers.markMistake(); }

void RecordingCoordinator::toggleCamera() { m_markers.toggleCamera(); }

void RecordingCoordinator::toggleWhiteboard() { m_markers.toggleWhiteboard(); }

void RecordingCoordinator::toggleTeleprompter() { m_markers.toggleTeleprompter(); }

void RecordingCoordinator::setAnnotationMode(AnnotationMode mode) { m_markers.setAnnotationMode(mode); }

void RecordingCoordinator::clearAnnotations() { m_markers.clearAnnotations(); }

void RecordingCoordinator::recordCursorHighlightToggle() { m_markers.recordCursorHighlightToggle(); }

void RecordingCoordinator::handleScriptCue(const ScriptCue& cue) { m_markers.handleScriptCue(cue); }

void RecordingCoordinator::setHandControls(HandControlMode mode) { m_hands.setMode(mode); }

// Ignored unless the take is running and has a director. Each accepted press asks for the scene
// with its source included.
void RecordingCoordinator::activateScene(const QUuid& id) {
    if (!isRunning())
        return;
    SceneSwitcher* director = sceneDirector();
    if (!director)
        return;
    // Every press runs its own task; coalescing presses is the director's.
    runDetached(director->activate(id, true), log::recording(), "Scene activation");
}

// Gives none without a director; otherwise it looks up the director's active id in the director's
// own scene list.
std::optional<RecordingScene> RecordingCoordinator::activeScene() const {
    const SceneSwitcher* director = sceneDirector();
    if (!director)
        return std::nullopt;
    return sceneWithID(director->activeSceneID(), director->scenes());
}

// Chooses the annotation state in order: interact mode wins, then a session whose tool is the
// pointer, and otherwise annotate. Annotate also covers having no session at all.
ScenePresentationState RecordingCoordinator::presentationState() const {
    ScenePresentationState snapshot;
    snapshot.source = currentSelection();
    snapshot.sourceUnavailable = sourceUnavailable();
    snapshot.cameraAvailable = cameraAvailable();
    snapshot.cameraVisible = cameraEnabled();
    snapshot.cameraLayout = cameraLayout();
    snapshot.whiteboardVisible = isWhiteboardVisible();
    if (annotationMode() == AnnotationMode::interact)
        snapshot.annotation = SceneAnnotationMode::interact;
    else if (annotationSession() && annotationSession()->tool() == AnnotationTool::pointer)
        snapshot.annotation = SceneAnnotationMode::pointer;
    else
        snapshot.annotation = SceneAnnotationMode::annotate;
    return snapshot;
}

// Enumerates the sources through the platform's shareable content and capture access, and waits
// for the listing before returning.
QCoro::Task<CaptureSources::Content> RecordingCoordinator::liveSources() {
    auto listing = CaptureSources::enumerateAsync(m_platform.shareableContent, m_platform.screenCaptureAccess);
    co_return co_await listing;
}

QCoro::Task<bool> RecordingCoordinator::switchSource(const CaptureSourceSelection& selection) {
    return m_switching.switchSource(selection);
}

void RecordingCoordinator::setCameraVisible(bool visible) { m_sceneHost.setCameraVisible(visible); }

void RecordingCoordinator::setCameraLayout(const WebcamLayout& layout) { m_sceneHost.setCameraLayout(layout); }

void RecordingCoordinator::setWhiteboardVisible(bool visible) { m_sceneHost.setWhiteboardVisible(visible); }

void RecordingCoordinator::setAnnotation(SceneAnnotationMode mode) { m_sceneHost.setAnnotation(mode); }

void RecordingCoordinator::didActivateScene(const RecordingScene& scene, int number,
                                            const std::vector<SceneAction>& changes,
                                            const std::optional<QString>& unavailableSource) {
    m_sceneHost.didActivateScene(scene, number, changes, unavailableSource);
}

void RecordingCoordinator::whiteboardVisibilityChanged(bool visible) {
    m_markers.whiteboardVisibilityChanged(visible);
}

void RecordingCoordinator::whiteboardCanvasMoved(const QRectF& frame) { m_markers.whiteboardCanvasMoved(frame); }

void RecordingCoordinator::teleprompterVisibilityChanged(bool visible) {
    m_markers.teleprompterVisibilityChanged(visible);
}

void RecordingCoordinator::teleprompterGeometryChanged(const QPointF& origin, const QSizeF& size) {
    m_markers.teleprompterGeometryChanged(origin, size);
}

// Each device or writer report maps to its TrackFailures case and goes through trackLost. The
// reason texts passed with some reports are dropped.
void RecordingCoordinator::whiteboardWriteFailed() { trackLost(TrackFailures::whiteboardWriteFailed()); }

void RecordingCoordinator::cameraLost(const QString& reason) {
    Q_UNUSED(reason);  // the report's own text is not shown
    trackLost(TrackFailures::cameraLost());
}

void RecordingCoordinator::cameraWriteFailed() { trackLost(TrackFailures::cameraWriteFailed()); }

void RecordingCoordinator::microphoneHotInput() { reportMicrophoneTooHot(); }

void RecordingCoordinator::microphoneLost(const QString& reason) {
    Q_UNUSED(reason);  // the report's own text is not shown
    trackLost(TrackFailures::microphoneLost());
}

void RecordingCoordinator::microphoneWriteFailed() { trackLost(TrackFailures::microphoneWriteFailed()); }

void RecordingCoordinator::systemAudioStreamFailed(const ErrorInfo& error) {
    Q_UNUSED(error);  // the report's own text is not shown
    trackLost(TrackFailures::systemAudioStreamFailed());
}

void RecordingCoordinator::systemAudioWriteFailed() { trackLost(TrackFailures::systemAudioWriteFailed()); }

// The tracked window is gone: the segment keeps running (it may come back
// as another window), but the take no longer records the chosen source.
// Event capture follows the old window until a switch has stopped the old
// segment, so a loss of a segment that is no longer the last says nothing of
// the source now recorded.
void RecordingCoordinator::trackedWindowLost(int segmentIndex) {
    // Acts only on the last segment. With segments 0 and 1 after a switch, a loss for 0 is ignored
    // and only a loss for 1 marks the source unavailable. With no segments, nothing happens.
    if (segments().empty() || segments().back().index != segmentIndex)
        return;
    captureSourceUnavailable();
}

// The returned function carries the segment index and calls what guiHandler builds for
// trackedWindowLost, so whoever runs it passes no arguments.
std::function<void()> RecordingCoordinator::trackedWindowLossHandler(int segmentIndex) {
    return [report = guiHandler(&RecordingCoordinator::trackedWindowLost), segmentIndex] { report(segmentIndex); };
}

// Without an overlay the new capture space is dropped.
void RecordingCoordinator::captureSpaceChanged(const CaptureSpace& space) {
    if (AnnotationOverlay* overlay = annotationOverlay())
        overlay->updateFrame(space);
}

void RecordingCoordinator::segmentFailed(const RendivoError& error, int index) {
    m_switching.segmentFailed(error, index);
}

void RecordingCoordinator::markSegmentStopped(int index) { m_switching.markSegmentStopped(index); }

void RecordingCoordinator::captureSourceUnavailable() { m_switching.captureSourceUnavailable(); }

void RecordingCoordinator::screenWriterFailed() { m_switching.screenWriterFailed(); }

// True only while running, with the same generation and the same package. A callback left over
// from an earlier take fails the generation or package test even while a newer take runs.
bool RecordingCoordinator::isCurrentTake(int generation, const ProjectPackage& package) const {
    return isRunning() && takeGeneration() == generation && CoordinatorProperties::package() == package;
}

// The QPointer makes the gate answer false once the coordinator is destroyed, instead of touching
// it. Otherwise only the recording state lets observations through, and every other state drops
// them.
std::function<bool()> RecordingCoordinator::handObservationGate() {
    QPointer<RecordingCoordinator> coordinator(this);
    return [coordinator] { return coordinator && coordinator->state().is(RecordingState::Case::recording); };
}

// Only a display selection that matches one of the platform's screens picks that QScreen. A
// window, no selection or an unmatched display falls back to the primary screen.
QScreen* RecordingCoordinator::screenForCapture(const std::optional<CaptureSourceSelection>& selection) const {
    if (selection && selection->isDisplay()) {
        if (QScreen* screen = ScreenDisplayLookup::screen(selection->id, m_platform.shareableContent.screens()))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

// Reads the host time once and converts it to elapsed time through the clock's lock, so both steps
// use the same instant.
double RecordingCoordinator::clockTime() {
    const HostTimeNs now = clock().now();
    return clock().lock().elapsed(now);
}

// Without a configuration, the primary screen is used.
QScreen* RecordingCoordinator::takeScreen() const {
    const OptionalConfiguration& taken = configuration();
    return screenForCapture(taken ? std::optional<CaptureSourceSelection>(taken->source) : std::nullopt);
}

// Only visible, normal-level windows that are not tools are hidden. The list is stored before any
// window is hidden, so restoreAppWindows raises exactly these.
void RecordingCoordinator::hideAppWindows() {
    AppWindows& windows = m_presentation.appWindows();
    WindowIDs hidden;
    for (const AppWindows::Window& window : windows.windows())
        if (window.visible && window.normalLevel && !window.tool)
            hidden.push_back(window.id);
    setHiddenWindows(hidden);
    for (AppWindows::WindowID id : hidden)
        windows.hide(id);
}

// The list is copied first because setHiddenWindows empties it. The windows are raised in stored
// order and then the application is activated. A second call raises nothing but activates the
// application again.
void RecordingCoordinator::restoreAppWindows() {
    AppWindows& windows = m_presentation.appWindows();
    const WindowIDs hidden = hiddenWindows();
    for (AppWindows::WindowID id : hidden)
        windows.raise(id);
    setHiddenWindows({});
    windows.activateApplication();
}

RecordingCoordinator::ResolvedSource RecordingCoordinator::resolveCaptureSource(
    const CaptureSourceSelection& selection, const CaptureSources::Content& content,
    const std::optional<RecordingConfiguration>& configuration) const {
    // Native quality is used when there is no configuration.
    const RecordingQuality quality = configuration ? configuration->quality : RecordingQuality::native;
    return CaptureSourceResolver::resolve(selection, content, m_platform.shareableContent.screens(), quality,
                                          QCoreApplication::applicationPid());
}

RecordingCoordinator::Segment RecordingCoordinator::makeSegment(const ResolvedSource& resolved, int index,
                                                                const QString& folderPath) {
    // Made here, on the GUI thread; the capture thread only copies the
    // shared pointer and the QPointer is read back on the GUI thread.
    auto coordinator = std::make_shared<QPointer<RecordingCoordinator>>(this);
    // Runs wherever the segment reports a failure. It never calls the coordinator there, but
    // queues a call on the application object, which checks the QPointer on arrival. A coordinator
    // destroyed in the meantime receives nothing, and without an application instance the report
    // is dropped.
    auto onFailure = [coordinator, index](const RendivoError& error) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [coordinator, index, error] {
                if (RecordingCoordinator* alive = coordinator->data())
                    alive->segmentFailed(error, index);
            },
            Qt::QueuedConnection);
    };
    // The take's camera is configured before its first segment is made; one
    // that could not start records nothing and costs nothing.
    std::optional<RecordingConfiguration> recorded = configuration();
    // cameraSize stays empty without a camera service. Only the segment's copy of the
    // configuration loses its camera; the take's own configuration is unchanged.
    std::optional<QSize> cameraSize;
    if (const CameraCaptureService* camera = cameraService())
        cameraSize = camera->dimensions();
    else if (recorded)
        recorded->cameraEnabled = false;
    const ScreenSegment::Environment environment{clock(),
                                                 m_platform.screenSource,
                                                 m_platform.screenCaptureAccess,
                                                 m_platform.movieWriterFactory,
                                                 m_platform.encoderCosts,
                                                 cameraSize};
    return ScreenSegment::make(resolved, index, folderPath, recorded, environment, std::move(onFailure));
}

void RecordingCoordinator::calibrateAhead(const RecordingConfiguration& configuration,
                                          const CaptureSources::Content& content) {
    // Runs only with an encoder-cost store and while idle, so no calibration is started beside a
    // take.
    if (!m_platform.encoderCosts || !state().is(RecordingState::Case::idle))
        return;
    std::optional<ResolvedSource> resolved;
    try {
        // Only the size is wanted, and that does not depend on the screens.
        const RecordingQuality quality = configuration.quality;
        resolved = CaptureSourceResolver::resolve(configuration.source, content, {}, quality,
                                                  QCoreApplication::applicationPid());
    } catch (const std::exception&) {
        return;  // nothing to record from: the take reports it when it starts
    }
    // The camera is not opened for this (the screen's preview may hold it):
    // its size counts as the segment counts an unknown one.
    EncoderCostCalibrator::calibrateInBackground(m_platform.encoderCosts,
                                                 ScreenSegment::encoderCostNeeds(*resolved, configuration, {}),
                                                 m_platform.movieWriterFactory);
}

}  // namespace rendivo

#include "moc_RecordingCoordinator.cpp"

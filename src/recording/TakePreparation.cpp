/*
 * Builds everything a take needs into the coordinator. prepare is a coroutine that asks for
 * access, lists the shareable content, creates the project folder and its first record, and opens
 * camera and microphone side by side. Then, without suspending again, it wires the whiteboard,
 * annotations, audio, first screen segment and event capture. After each suspension checkCancelled
 * throws StartCancelled if the start was cancelled. abortStart takes the same pieces down and
 * removes the folder. m_createdProjectID lets it find the folder before prepare has stored the
 * project.
 */
#include "recording/TakePreparation.h"

#include "capture/CameraCaptureService.h"
#include "capture/CaptureSources.h"
#include "capture/EventCaptureService.h"
#include "capture/MicrophoneCaptureService.h"
#include "capture/SystemAudioCaptureService.h"
#include "model/Error.h"
#include "model/LogCategories.h"
#include "model/TimeText.h"
#include "recording/CameraPreviewFeed.h"
#include "recording/PermissionGate.h"
#include "recording/RecordingCoordinator.h"
#include "recording/StartCancelled.h"
#include "recording/TakePresentation.h"
#include "storage/AppSettings.h"
#include "storage/ProjectRecovery.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// A script of only whitespace counts as none: no panel is made and firstRecord stores no
// teleprompter.
bool hasScriptText(const std::optional<TeleprompterScript>& script) {
    return script && !script->text.trimmed().isEmpty();
}

// A camera or microphone that cannot start: logged, and the warning that
// opens with `opening` and ends with the error's description.
QString deviceFailureWarning(const QLoggingCategory& category, const char* logFormat, const QString& opening,
                             const std::exception& error) {
    // The log line shows only the description. The returned warning is the opening sentence
    // followed by it, and prepare appends it to the take's warnings.
    const QString description = errorInfo(error).description;
    qCCritical(category, logFormat, qPrintable(description));
    return opening + description;
}

}  // namespace

// Called after each resumption, because a cancel can arrive while prepare is suspended. The
// exception unwinds prepare and destroys whatever its locals still own.
void TakePreparation::checkCancelled() const {
    if (m_coordinator.startCancelled())
        throw StartCancelled();
}

QCoro::Task<> TakePreparation::prepare(const RecordingConfiguration& configurationArgument) {
    // Copied because a reference argument may no longer be valid once the coroutine has suspended.
    // configureCamera and configureMicrophone copy theirs for the same reason.
    const RecordingConfiguration configuration = configurationArgument;
    RecordingCoordinator& c = m_coordinator;
    const RecordingPlatform& platform = c.platform();

    checkCancelled();
    QCoro::Task<> access = c.permissions().ensureAccess(configuration);
    co_await access;

    checkCancelled();
    c.setConfiguration(configuration);
    // abortStart resets the same lock again when a start is abandoned.
    c.clock().lock().reset();
    QCoro::Task<CaptureSources::Content> listing =
        CaptureSources::enumerateAsync(platform.shareableContent, platform.screenCaptureAccess);
    const CaptureSources::Content content = co_await listing;

    checkCancelled();
    // The whiteboard is made before anything that dereferences c.whiteboard(), namely
    // makeWhiteboardRecorder and the input bridge below.
    makeWhiteboard();
    makeTeleprompter(configuration);
    const ResolvedSource resolved = c.resolveCaptureSource(configuration.source, content, configuration);

    RecordingProject project = firstRecord(configuration, resolved);
    // The folder stays locked while the take is the store's active recording.
    const ProjectPackage package = c.projectStore().createRecordingProject(project);
    // The package must be set before the devices open, since both build their file paths from
    // c.package().
    c.setPackage(package);
    // Until `project` is set below, an abandon still finds the folder to remove.
    m_createdProjectID = project.id;

    // A device or the sound server may take seconds to answer, so both open
    // at once on their own queues while the window goes on; a cancel in that
    // wait leaves nothing but the folder, and a configured device that is not
    // kept is cancelled by its destruction. Their warnings keep one order
    // whichever answers first.
    QCoro::Task<OpenedDevice<CameraCaptureService>> cameraOpening = configureCamera(configuration);
    QCoro::Task<OpenedDevice<MicrophoneCaptureService>> microphoneOpening = configureMicrophone(configuration);
    OpenedDevice<CameraCaptureService> openedCamera = co_await cameraOpening;
    OpenedDevice<MicrophoneCaptureService> openedMicrophone = co_await microphoneOpening;
    // Camera warning first, microphone second.
    for (const std::optional<QString>& warning : {openedCamera.warning, openedMicrophone.warning})
        if (warning)
            c.appendWarning(*warning);
    std::unique_ptr<CameraCaptureService> camera = std::move(openedCamera.service);
    std::unique_ptr<MicrophoneCaptureService> microphone = std::move(openedMicrophone.service);

    // From here on nothing suspends, so this check covers the rest.
    checkCancelled();
    makeWhiteboardRecorder(configuration);
    c.setWhiteboardInputBridge(
        c.presentation().makeBoardInputBridge(c.whiteboard()->content(), configuration.pointerStyle));
    makeAnnotations(configuration);

    // Camera and hand-control state is first reset to off. startCamera turns camera enabled and
    // available on only when a camera was opened, so a take without one keeps both false.
    c.setHandControlsValue(configuration.handControls);
    c.setHandTrackingAvailable(false);
    c.setHandTracker(nullptr);
    c.setHandInput(nullptr);
    c.setCameraEnabled(false);
    c.setCameraAvailable(false);
    // startCamera writes the camera's name and size into project, which is why setProject comes
    // after it.
    startCamera(std::move(camera), configuration, project);

    c.setCursorHighlightEnabled(configuration.cursorHighlightEnabled);
    // The webcam size comes from the edit decisions that firstRecord took from settings.
    c.setCameraLayoutValue(WebcamLayout{configuration.webcamCorner, project.edit.webcam.size});
    c.setSceneDirector(configuration.scenes.empty() ? nullptr : c.makeSceneDirector(configuration.scenes));
    c.setProject(project);

    // The first segment must exist before makeEventCapture and the two calls at the end, which all
    // read c.segments().front().
    startMicrophone(std::move(microphone));
    makeSystemAudio(configuration);
    makeFirstSegment(configuration, resolved);
    makeEventCapture(resolved);

    // The overlay's frame follows the resolved capture space, and the annotation session starts on
    // the first segment's source.
    c.annotationOverlay()->updateFrame(resolved.space);
    c.annotationSession()->switchSource(c.segments().front().change.id);
}

void TakePreparation::makeWhiteboard() {
    RecordingCoordinator& c = m_coordinator;
    std::unique_ptr<BoardWindow> board = c.presentation().makeBoardWindow(c.assets());
    // Visibility changes and canvas moves are forwarded to the coordinator's handlers of the same
    // names, and the visible flag starts false.
    board->setOnVisibilityChange(c.weakHandler(&RecordingCoordinator::whiteboardVisibilityChanged));
    board->setOnCanvasScreenFrameChange(c.weakHandler(&RecordingCoordinator::whiteboardCanvasMoved));
    c.setWhiteboard(std::move(board));
    c.setIsWhiteboardVisible(false);
}

void TakePreparation::makeTeleprompter(const RecordingConfiguration& configuration) {
    RecordingCoordinator& c = m_coordinator;
    // Any panel left from an earlier take is closed and dropped first, so a take without script
    // text ends with no panel and hasScript false.
    if (PrompterPanel* old = c.teleprompter())
        old->close();
    c.setTeleprompter(nullptr);
    c.setHasScript(false);
    if (!hasScriptText(configuration.script))
        return;
    const AppSettings::Data& settings = c.settings().data();
    std::optional<QPointF> savedOrigin;
    // The stored origin is used only when both coordinates are present. With either one missing,
    // the panel gets no saved origin.
    if (settings.teleprompterOriginX && settings.teleprompterOriginY)
        savedOrigin = QPointF(*settings.teleprompterOriginX, *settings.teleprompterOriginY);
    std::unique_ptr<PrompterPanel> panel = c.presentation().makePrompterPanel(*configuration.script, savedOrigin);
    panel->setOnVisibilityChange(c.weakHandler(&RecordingCoordinator::teleprompterVisibilityChanged));
    panel->setOnGeometryChange(c.weakHandler(&RecordingCoordinator::teleprompterGeometryChanged));
    // Cues that the panel's model reaches go to the coordinator's handleScriptCue.
    panel->model().setOnCueReached(c.weakHandler(&RecordingCoordinator::handleScriptCue));
    c.setTeleprompter(std::move(panel));
    c.setHasScript(true);
}

RecordingProject TakePreparation::firstRecord(const RecordingConfiguration& configuration,
                                              const ResolvedSource& resolved) const {
    const QDateTime now = QDateTime::currentDateTime();
    RecordingProject project;
    project.schemaVersion = RecordingProject::kSchemaVersion;
    project.id = QUuid::createUuid();
    project.name = defaultRecordingName(now);
    project.createdAt = now;
    project.modifiedAt = now;
    project.status = RecordingProject::Status::recording;
    project.duration = 0;
    project.source.kind = resolved.change.kind;
    project.source.title = resolved.title;
    project.source.pixelWidth = resolved.change.pixelWidth;
    project.source.pixelHeight = resolved.change.pixelHeight;
    // Only fps60 gives 60, and every other rate is stored as 30.
    project.source.frameRate = configuration.frameRate == CaptureFrameRate::fps60 ? 60 : 30;
    project.source.displayID = resolved.change.displayID;
    project.source.windowID = resolved.change.windowID;
    project.edit = m_coordinator.settings().initialEditDecisions(configuration);
    if (hasScriptText(configuration.script))
        project.teleprompter = configuration.script;
    // Starts off whatever the configuration asks. TakeCheckpoint::record replaces the mode in the
    // copies it makes.
    project.handControlMode = HandControlMode::off;
    return project;
}

void TakePreparation::makeWhiteboardRecorder(const RecordingConfiguration& configuration) {
    Q_UNUSED(configuration);
    RecordingCoordinator& c = m_coordinator;
    BoardContent& board = c.whiteboard()->content();
    BoardRecorderSettings settings;
    // Requires the package and the whiteboard made earlier in prepare. The video size follows the
    // board's canvas size, and the rate is fixed at 30 on the take's shared clock.
    settings.outputPath = c.package()->mediaURL(QStringLiteral("whiteboard.mov"));
    settings.clock = &c.clock();
    settings.pixelSize = whiteboardVideoSize(board.document().canvasSize);
    settings.frameRate = 30;
    std::unique_ptr<BoardRecorder> recorder = c.presentation().makeBoardRecorder(board, settings);
    recorder->setOnWriteFailure(c.guiHandler(&RecordingCoordinator::whiteboardWriteFailed));
    c.setWhiteboardRecorder(std::move(recorder));
}

void TakePreparation::makeAnnotations(const RecordingConfiguration& configuration) {
    RecordingCoordinator& c = m_coordinator;
    RecordingClock& clock = c.clock();
    AnnotationSessionSettings settings;
    settings.pointerStyle = configuration.pointerStyle;
    settings.clearOnSourceSwitch = configuration.clearAnnotationsOnSourceSwitch;
    settings.color = WhiteboardColor{0.9, 0.22, 0.21};
    settings.lineWidth = 0.004;
    settings.opacity = 1.0;
    settings.fontScale = 0.04;
    // The closure keeps a reference to the coordinator's clock, which must therefore outlive the
    // session. Each call measures the elapsed time anew from the clock's lock.
    settings.now = [&clock] {
        const HostTimeNs now = clock.now();
        return clock.lock().elapsed(now);
    };
    std::unique_ptr<AnnotationSession> session = c.presentation().makeAnnotationSession(settings);
    // The reference is taken before ownership moves to the coordinator, so the overlay can be
    // built on the same session.
    AnnotationSession& made = *session;
    c.setAnnotationSession(std::move(session));
    c.setAnnotationModeValue(AnnotationMode::interact);

    std::unique_ptr<AnnotationOverlay> overlay = c.presentation().makeAnnotationOverlay(made);
    // A QPointer, so the overlay's request to return to interact mode is ignored once the
    // coordinator is destroyed.
    QPointer<RecordingCoordinator> coordinator(&c);
    overlay->setOnRequestInteract([coordinator] {
        if (coordinator)
            coordinator->setAnnotationMode(AnnotationMode::interact);
    });
    c.setAnnotationOverlay(std::move(overlay));
}

QCoro::Task<TakePreparation::OpenedDevice<CameraCaptureService>> TakePreparation::configureCamera(
    const RecordingConfiguration& configurationArgument) {
    const RecordingConfiguration configuration = configurationArgument;
    RecordingCoordinator& c = m_coordinator;
    // Not enabled: no service and no warning, so prepare adds nothing.
    if (!configuration.cameraEnabled)
        co_return OpenedDevice<CameraCaptureService>{};
    const RecordingPlatform& platform = c.platform();
    std::unique_ptr<CameraCaptureService> camera;
    try {
        std::shared_ptr<CameraSource> source = platform.makeCameraSource(configuration.cameraDeviceID);
        // A missing source goes through the same catch as a failed configuration and gives the
        // same warning.
        if (!source)
            throw RendivoError::captureSourceUnavailable(QStringLiteral("Camera"));
        camera = std::make_unique<CameraCaptureService>(std::move(source),
                                                        c.package()->mediaURL(QStringLiteral("camera.mov")),
                                                        c.clock(), platform.movieWriterFactory);
        QCoro::Task<> configuring = camera->configureAsync();
        co_await configuring;
    } catch (const std::exception& e) {
        co_return OpenedDevice<CameraCaptureService>{
            nullptr,
            deviceFailureWarning(log::camera(), "Camera unavailable: %s",
                                 QStringLiteral("The camera could not be started, so this recording has no webcam. "),
                                 e)};
    }
    co_return OpenedDevice<CameraCaptureService>{std::move(camera), std::nullopt};
}

void TakePreparation::startCamera(std::unique_ptr<CameraCaptureService> camera,
                                  const RecordingConfiguration& configuration, RecordingProject& project) {
    RecordingCoordinator& c = m_coordinator;
    // No camera: the flags that prepare set to false stay so.
    if (!camera)
        return;
    camera->setOnDeviceLost(c.guiHandler(&RecordingCoordinator::cameraLost));
    camera->setOnWriteFailure(c.guiHandler(&RecordingCoordinator::cameraWriteFailed));
    auto preview = std::make_unique<CameraPreviewFeed>();
    // The preview output is attached before start.
    camera->setPreviewOutput(preview->output());
    camera->start();
    const QSize dimensions = camera->dimensions();
    // Name and dimensions are read after start and go into the project that prepare stores
    // afterwards.
    project.camera = CameraInfo{camera->deviceName(), dimensions.width(), dimensions.height()};
    c.setCameraService(std::move(camera));
    c.setCameraPreview(std::move(preview));
    c.setCameraEnabled(true);
    c.setCameraAvailable(true);
    // Hand controls are set up only after the service is stored, because they are given
    // c.cameraService().
    if (configuration.handControls != HandControlMode::off)
        c.configureHandControls(*c.cameraService(), configuration.handControls, configuration.cameraDeviceID);
}

QCoro::Task<TakePreparation::OpenedDevice<MicrophoneCaptureService>> TakePreparation::configureMicrophone(
    const RecordingConfiguration& configurationArgument) {
    const RecordingConfiguration configuration = configurationArgument;
    RecordingCoordinator& c = m_coordinator;
    if (!configuration.microphoneEnabled)
        co_return OpenedDevice<MicrophoneCaptureService>{};
    const RecordingPlatform& platform = c.platform();
    std::unique_ptr<MicrophoneCaptureService> microphone;
    try {
        std::shared_ptr<AudioSource> source = platform.makeMicrophoneSource(configuration.microphoneDeviceID);
        if (!source)
            throw RendivoError::captureSourceUnavailable(QStringLiteral("Microphone"));
        microphone = std::make_unique<MicrophoneCaptureService>(
            std::move(source), c.package()->mediaURL(QStringLiteral("microphone.mov")), c.clock(),
            configuration.microphoneProtectionEnabled, platform.movieWriterFactory);
        // Unlike the camera, whose handlers are attached in startCamera, the microphone's handlers
        // are attached before it is configured.
        microphone->setOnHotInput(c.guiHandler(&RecordingCoordinator::microphoneHotInput));
        microphone->setOnDeviceLost(c.guiHandler(&RecordingCoordinator::microphoneLost));
        microphone->setOnWriteFailure(c.guiHandler(&RecordingCoordinator::microphoneWriteFailed));
        QCoro::Task<> configuring = microphone->configureAsync();
        co_await configuring;
    } catch (const std::exception& e) {
        co_return OpenedDevice<MicrophoneCaptureService>{
            nullptr, deviceFailureWarning(
                         log::capture(), "Microphone unavailable: %s",
                         QStringLiteral("The microphone could not be started, so this recording has no narration. "),
                         e)};
    }
    co_return OpenedDevice<MicrophoneCaptureService>{std::move(microphone), std::nullopt};
}

void TakePreparation::startMicrophone(std::unique_ptr<MicrophoneCaptureService> microphone) {
    if (!microphone)
        return;
    // Started before it is handed to the coordinator. Without one, prepare continues and the take
    // has no microphone service.
    microphone->start();
    m_coordinator.setMicrophoneService(std::move(microphone));
}

void TakePreparation::makeSystemAudio(const RecordingConfiguration& configuration) {
    RecordingCoordinator& c = m_coordinator;
    if (!configuration.systemAudioEnabled)
        return;
    const RecordingPlatform& platform = c.platform();
    std::shared_ptr<AudioSource> source = platform.makeSystemAudioSource();
    if (!source) {
        // Nothing to listen to: the countdown's start reports it like any
        // other system-audio failure would, so the take still records.
        c.appendWarning(QStringLiteral("System audio could not be captured. ") +
                        RendivoError::captureSourceUnavailable(QStringLiteral("System audio")).errorDescription());
        return;
    }
    auto service = std::make_unique<SystemAudioCaptureService>(
        std::move(source), c.package()->mediaURL(QStringLiteral("systemAudio.mov")), c.clock(),
        platform.movieWriterFactory);
    service->setOnStreamFailure(c.guiHandler(&RecordingCoordinator::systemAudioStreamFailed));
    service->setOnWriteFailure(c.guiHandler(&RecordingCoordinator::systemAudioWriteFailed));
    // Through the countdown, so that the output's sound reaches the track
    // from the take's first moment.
    service->listen();
    c.setSystemAudioService(std::move(service));
}

void TakePreparation::makeFirstSegment(const RecordingConfiguration& configuration, const ResolvedSource& resolved) {
    RecordingCoordinator& c = m_coordinator;
    // Starts from an empty list. The first segment is numbered 1 and placed in the package's
    // directory, and its change is the only pending source.
    c.setSegments({});
    c.setCurrentSelection(configuration.source);
    c.setSourceUnavailable(false);
    ScreenSegment segment = c.makeSegment(resolved, 1, c.package()->directory());
    c.setPendingSources({segment.change});
    c.updateSegments([&segment](std::vector<ScreenSegment>& segments) { segments.push_back(std::move(segment)); });
}

void TakePreparation::makeEventCapture(const ResolvedSource& resolved) {
    RecordingCoordinator& c = m_coordinator;
    const RecordingPlatform& platform = c.platform();
    auto events = std::make_unique<EventCaptureService>(c.clock(), resolved.space,
                                                        c.package()->mediaURL(QStringLiteral("events.json")),
                                                        platform.inputEventSource, platform.windowGeometry);
    // The tracked window ID comes from the resolved source, and the loss handler is bound to the
    // first segment's index.
    events->setTrackedWindowID(resolved.change.windowID);
    events->setOnTrackedWindowLost(c.trackedWindowLossHandler(c.segments().front().index));
    events->setOnSpaceChange(c.weakHandler(&RecordingCoordinator::captureSpaceChanged));
    c.setEventService(std::move(events));
}

QCoro::Task<> TakePreparation::abortStart() {
    RecordingCoordinator& c = m_coordinator;
    // Any source switch in progress is awaited before teardown. The countdown is cancelled and its
    // window closed before the services go, and the folder is removed after every service and
    // window. onIdle is called last, once the state is idle.
    if (const std::optional<Completion<bool>> running = c.activeSwitch()) {
        const Completion<bool> switching = *running;
        co_await switching;
    }
    if (const std::optional<CancelToken> countdown = c.countdownTask())
        countdown->cancel();
    if (CountdownDisplay* window = c.countdown()) {
        window->close();
        c.setCountdown(nullptr);
    }
    cancelServices();
    c.stopHandControls();
    closePresentation();
    c.clock().lock().reset();
    removeProject();
    c.restoreAppWindows();
    c.setState(RecordingState::idle());
    if (const RecordingCoordinator::IdleCallback onIdle = c.onIdle())
        onIdle();
}

void TakePreparation::cancelServices() {
    RecordingCoordinator& c = m_coordinator;
    // Each service is cancelled before its pointer is dropped. Segments already stopped or without
    // a service are skipped, then the segment list and the pending sources are emptied.
    if (CameraCaptureService* camera = c.cameraService())
        camera->cancel();
    c.setCameraService(nullptr);
    c.setCameraPreview(nullptr);
    if (MicrophoneCaptureService* microphone = c.microphoneService())
        microphone->cancel();
    c.setMicrophoneService(nullptr);
    if (BoardRecorder* recorder = c.whiteboardRecorder())
        recorder->cancel();
    c.setWhiteboardRecorder(nullptr);
    for (const ScreenSegment& segment : c.segments())
        if (!segment.stopped && segment.service)
            segment.service->cancel();
    c.setSegments({});
    c.setPendingSources({});
}

void TakePreparation::closePresentation() {
    RecordingCoordinator& c = m_coordinator;
    // The overlay, built on the session, is torn down first. The session's change callback is
    // cleared before the session itself is dropped.
    if (AnnotationOverlay* overlay = c.annotationOverlay())
        overlay->tearDown();
    if (AnnotationSession* session = c.annotationSession())
        session->setOnChange({});
    c.setAnnotationOverlay(nullptr);
    c.setWhiteboardInputBridge(nullptr);
    c.setSceneDirector(nullptr);
    c.setAnnotationSession(nullptr);
    c.setScenes({});
    if (SystemAudioCaptureService* audio = c.systemAudioService())
        audio->cancel();
    c.setSystemAudioService(nullptr);
    c.setEventService(nullptr);
    if (PrompterPanel* panel = c.teleprompter())
        panel->close();
    c.setTeleprompter(nullptr);
    c.setIsTeleprompterVisible(false);
    if (BoardWindow* board = c.whiteboard()) {
        board->hide();
        board->close();
    }
    c.setWhiteboard(nullptr);
    c.setIsWhiteboardVisible(false);
}

void TakePreparation::removeProject() {
    RecordingCoordinator& c = m_coordinator;
    ProjectStore& store = c.projectStore();
    // Prefers the stored project's id and falls back to the id kept since the folder was made.
    // Without a package or either id, no folder or entry is removed, but the state below is still
    // cleared.
    const std::optional<QUuid> projectID = c.project() ? std::optional<QUuid>(c.project()->id) : m_createdProjectID;
    if (c.package() && projectID) {
        const QString folder = c.package()->directory();
        // A writer made during the countdown (the screen's, the board's) may
        // still be creating its file on its own queue as the folder goes, and
        // a file made between the removal's listing and its end keeps the
        // folder; once the folder is gone no writer makes it again. A folder
        // that stays all the same is only left behind.
        if (isInsideLibrary(folder, store.projectsDirectory()))
            for (int attempt = 0; attempt < 5 && QFileInfo::exists(folder); ++attempt)
                QDir(folder).removeRecursively();
        // The store's entry is removed even when the folder remains or lies outside the library.
        store.removeEntry(*projectID);
    }
    m_createdProjectID.reset();
    // With no active recording in the store, the folder is no longer held as the active take's.
    store.setActiveRecordingProjectID(std::nullopt);
    c.setProject(std::nullopt);
    c.setPackage(std::nullopt);
    c.setConfiguration(std::nullopt);
}

}  // namespace rendivo

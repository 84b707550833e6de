#pragma once

#include "capture/RecordingClock.h"
#include "model/AnnotationEnumerations.h"
#include "model/CaptureSourceChange.h"
#include "model/CaptureSourceSelection.h"
#include "model/RecordingConfiguration.h"
#include "model/RecordingProject.h"
#include "model/RecordingScene.h"
#include "model/RendivoError.h"
#include "model/WebcamLayout.h"
#include "platform/CancelToken.h"
#include "platform/Completion.h"
#include "platform/TimeSource.h"
#include "recording/AnnotationOverlay.h"
#include "recording/AnnotationSession.h"
#include "recording/AppWindows.h"
#include "recording/BoardRecorder.h"
#include "recording/BoardWindow.h"
#include "recording/CountdownDisplay.h"
#include "recording/HandInput.h"
#include "recording/HandTracker.h"
#include "recording/PrompterPanel.h"
#include "recording/RecordingBar.h"
#include "recording/RecordingState.h"
#include "recording/SceneSwitcher.h"
#include "recording/ScreenSegment.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectStore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace rendivo {

class CameraCaptureService;
class CameraPreviewFeed;
class EventCaptureService;
class MicrophoneCaptureService;
class SystemAudioCaptureService;

// The observable state of the recording coordinator: every property of a
// take with its initial value and its changed signal, and the take's
// objects. RecordingCoordinator adds the operations; views and the
// application read these and assign only what the coordinator lets them
// (currentSelection, sourceUnavailable, startCancelled, presentedError,
// onFinished, onIdle). The other setters are for the coordinator's own steps.
//
// A setter stores a value equal to the current one without a signal;
// presentedError, the two callbacks, the segment list and the references to
// the take's presentation objects signal on every assignment. GUI thread.
class CoordinatorProperties : public QObject {
    Q_OBJECT
    Q_PROPERTY(RecordingState state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(double elapsed READ elapsed WRITE setElapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool cameraEnabled READ cameraEnabled WRITE setCameraEnabled NOTIFY cameraEnabledChanged)
    Q_PROPERTY(bool cursorHighlightEnabled READ cursorHighlightEnabled WRITE setCursorHighlightEnabled NOTIFY cursorHighlightEnabledChanged)
    Q_PROPERTY(int chapterCount READ chapterCount WRITE setChapterCount NOTIFY chapterCountChanged)
    Q_PROPERTY(int zoomMarkerCount READ zoomMarkerCount WRITE setZoomMarkerCount NOTIFY zoomMarkerCountChanged)
    Q_PROPERTY(int retakeCount READ retakeCount WRITE setRetakeCount NOTIFY retakeCountChanged)
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable WRITE setCameraAvailable NOTIFY cameraAvailableChanged)
    Q_PROPERTY(bool isWhiteboardVisible READ isWhiteboardVisible WRITE setIsWhiteboardVisible NOTIFY isWhiteboardVisibleChanged)
    Q_PROPERTY(bool isTeleprompterVisible READ isTeleprompterVisible WRITE setIsTeleprompterVisible NOTIFY isTeleprompterVisibleChanged)
    Q_PROPERTY(bool hasScript READ hasScript WRITE setHasScript NOTIFY hasScriptChanged)
    Q_PROPERTY(OptionalError presentedError READ presentedError WRITE setPresentedError NOTIFY presentedErrorChanged)
    Q_PROPERTY(QStringList warnings READ warnings WRITE setWarnings NOTIFY warningsChanged)
    Q_PROPERTY(FinishedCallback onFinished READ onFinished WRITE setOnFinished NOTIFY onFinishedChanged)
    Q_PROPERTY(IdleCallback onIdle READ onIdle WRITE setOnIdle NOTIFY onIdleChanged)
    Q_PROPERTY(AnnotationMode annotationMode READ annotationMode NOTIFY annotationModeChanged)
    Q_PROPERTY(HandControlMode handControls READ handControls NOTIFY handControlsChanged)
    Q_PROPERTY(bool handTrackingAvailable READ handTrackingAvailable WRITE setHandTrackingAvailable NOTIFY handTrackingAvailableChanged)
    Q_PROPERTY(SourceChanges pendingSources READ pendingSources WRITE setPendingSources NOTIFY pendingSourcesChanged)
    Q_PROPERTY(bool isSwitchingSource READ isSwitchingSource WRITE setIsSwitchingSource NOTIFY isSwitchingSourceChanged)
    Q_PROPERTY(int takeGeneration READ takeGeneration WRITE setTakeGeneration NOTIFY takeGenerationChanged)
    Q_PROPERTY(OptionalIndex pendingSegmentIndex READ pendingSegmentIndex WRITE setPendingSegmentIndex NOTIFY pendingSegmentIndexChanged)
    Q_PROPERTY(bool pendingSegmentFailed READ pendingSegmentFailed WRITE setPendingSegmentFailed NOTIFY pendingSegmentFailedChanged)
    Q_PROPERTY(OptionalSelection currentSelection READ currentSelection WRITE setCurrentSelection NOTIFY currentSelectionChanged)
    Q_PROPERTY(QString currentSourceLabel READ currentSourceLabel WRITE setCurrentSourceLabel NOTIFY currentSourceLabelChanged)
    Q_PROPERTY(bool sourceUnavailable READ sourceUnavailable WRITE setSourceUnavailable NOTIFY sourceUnavailableChanged)
    Q_PROPERTY(Scenes scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
    Q_PROPERTY(WebcamLayout cameraLayout READ cameraLayout NOTIFY cameraLayoutChanged)
    Q_PROPERTY(OptionalText sceneSourceUnavailable READ sceneSourceUnavailable WRITE setSceneSourceUnavailable NOTIFY sceneSourceUnavailableChanged)
    Q_PROPERTY(OptionalProject project READ project WRITE setProject NOTIFY projectChanged)
    Q_PROPERTY(OptionalPackage package READ package WRITE setPackage NOTIFY packageChanged)
    Q_PROPERTY(OptionalConfiguration configuration READ configuration WRITE setConfiguration NOTIFY configurationChanged)
    Q_PROPERTY(WindowIDs hiddenWindows READ hiddenWindows WRITE setHiddenWindows NOTIFY hiddenWindowsChanged)
    Q_PROPERTY(bool stopRequestedDuringCountdown READ stopRequestedDuringCountdown WRITE setStopRequestedDuringCountdown NOTIFY stopRequestedDuringCountdownChanged)
    Q_PROPERTY(bool startCancelled READ startCancelled WRITE setStartCancelled NOTIFY startCancelledChanged)
    Q_PROPERTY(int ticksSinceCheckpoint READ ticksSinceCheckpoint WRITE setTicksSinceCheckpoint NOTIFY ticksSinceCheckpointChanged)


public:
    using OptionalError = std::optional<RendivoError>;
    using FinishedCallback = std::function<void(const ProjectStore::Entry&)>;
    using IdleCallback = std::function<void()>;
    using SourceChanges = std::vector<CaptureSourceChange>;
    using OptionalIndex = std::optional<int>;
    using OptionalSelection = std::optional<CaptureSourceSelection>;
    using Scenes = std::vector<RecordingScene>;
    using OptionalText = std::optional<QString>;
    using OptionalProject = std::optional<RecordingProject>;
    using OptionalPackage = std::optional<ProjectPackage>;
    using OptionalConfiguration = std::optional<RecordingConfiguration>;
    using WindowIDs = std::vector<AppWindows::WindowID>;
    using FailureStops = std::map<int, Completion<ScreenCaptureService::Result>>;

    // `hostClock`: the host time of the media clock.
    explicit CoordinatorProperties(std::function<HostTimeNs()> hostClock, QObject* parent = nullptr);
    ~CoordinatorProperties() override;

    // The media clock, made once and reused for every take.
    RecordingClock& clock() { return m_clock; }

    // Where the take stands.
    const RecordingState& state() const { return m_state; }
    // Media seconds of the running take, refreshed by the ticker.
    double elapsed() const { return m_elapsed; }
    // The webcam picture is shown in the take.
    bool cameraEnabled() const { return m_cameraEnabled; }
    // The cursor highlight effect is on.
    bool cursorHighlightEnabled() const { return m_cursorHighlightEnabled; }
    // Chapters added during the take.
    int chapterCount() const { return m_chapterCount; }
    // Zoom markers added during the take.
    int zoomMarkerCount() const { return m_zoomMarkerCount; }
    // Retake marks placed during the take.
    int retakeCount() const { return m_retakeCount; }
    // The take's camera service runs.
    bool cameraAvailable() const { return m_cameraAvailable; }
    // The whiteboard window shows.
    bool isWhiteboardVisible() const { return m_isWhiteboardVisible; }
    // The teleprompter panel shows.
    bool isTeleprompterVisible() const { return m_isTeleprompterVisible; }
    // The take has a teleprompter script.
    bool hasScript() const { return m_hasScript; }
    // The error of the last failed start or an unsaved take, for the application to present.
    const OptionalError& presentedError() const { return m_presentedError; }
    // The take's non-fatal problems, each once, in order.
    const QStringList& warnings() const { return m_warnings; }
    // Called after a take is saved with a status other than "failed".
    const FinishedCallback& onFinished() const { return m_onFinished; }
    // Called at the very end of every stop and every abandoned start.
    const IdleCallback& onIdle() const { return m_onIdle; }
    // Drawing over the capture or using the screen.
    AnnotationMode annotationMode() const { return m_annotationMode; }
    // Hand-control mode of the take.
    HandControlMode handControls() const { return m_handControls; }
    // Hand tracking could be set up for this take.
    bool handTrackingAvailable() const { return m_handTrackingAvailable; }
    // The take's source changes so far; checkpoints store them.
    const SourceChanges& pendingSources() const { return m_pendingSources; }
    // A source switch runs.
    bool isSwitchingSource() const { return m_isSwitchingSource; }
    // Grows by one at every accepted start.
    int takeGeneration() const { return m_takeGeneration; }
    // Index of the segment a running switch is starting.
    const OptionalIndex& pendingSegmentIndex() const { return m_pendingSegmentIndex; }
    // That pending segment failed before the switch adopted it.
    bool pendingSegmentFailed() const { return m_pendingSegmentFailed; }
    // The source recorded now; the bar's source picker binds to it.
    const OptionalSelection& currentSelection() const { return m_currentSelection; }
    // Label of the current source shown by the bar.
    const QString& currentSourceLabel() const { return m_currentSourceLabel; }
    // No screen source is being recorded at the moment.
    bool sourceUnavailable() const { return m_sourceUnavailable; }
    // The take's scenes, copied from the configuration.
    const Scenes& scenes() const { return m_scenes; }
    // Where and how large the webcam picture is; kept after a take.
    const WebcamLayout& cameraLayout() const { return m_cameraLayout; }
    // Label of the source the last activated scene could not find.
    const OptionalText& sceneSourceUnavailable() const { return m_sceneSourceUnavailable; }
    // The project record of the take.
    const OptionalProject& project() const { return m_project; }
    // The take's project folder.
    const OptionalPackage& package() const { return m_package; }
    // The configuration the take was started with.
    const OptionalConfiguration& configuration() const { return m_configuration; }
    // The application's windows hidden for the take.
    const WindowIDs& hiddenWindows() const { return m_hiddenWindows; }
    // A cancel arrived during the countdown.
    bool stopRequestedDuringCountdown() const { return m_stopRequestedDuringCountdown; }
    // A cancel of the countdown or a quit stopped a start whose take may
    // still be preparing beside the countdown.
    bool startCancelled() const { return m_startCancelled; }
    // Ticks since the last checkpoint.
    int ticksSinceCheckpoint() const { return m_ticksSinceCheckpoint; }


    void setState(const RecordingState& value);
    void setElapsed(double value);
    void setCameraEnabled(bool value);
    void setCursorHighlightEnabled(bool value);
    void setChapterCount(int value);
    void setZoomMarkerCount(int value);
    void setRetakeCount(int value);
    void setCameraAvailable(bool value);
    void setIsWhiteboardVisible(bool value);
    void setIsTeleprompterVisible(bool value);
    void setHasScript(bool value);
    void setPresentedError(const OptionalError& value);
    void setWarnings(const QStringList& value);
    void setOnFinished(const FinishedCallback& value);
    void setOnIdle(const IdleCallback& value);
    void setAnnotationModeValue(AnnotationMode value);
    void setHandControlsValue(HandControlMode value);
    void setHandTrackingAvailable(bool value);
    void setPendingSources(const SourceChanges& value);
    void setIsSwitchingSource(bool value);
    void setTakeGeneration(int value);
    void setPendingSegmentIndex(const OptionalIndex& value);
    void setPendingSegmentFailed(bool value);
    void setCurrentSelection(const OptionalSelection& value);
    void setCurrentSourceLabel(const QString& value);
    void setSourceUnavailable(bool value);
    void setScenes(const Scenes& value);
    void setCameraLayoutValue(const WebcamLayout& value);
    void setSceneSourceUnavailable(const OptionalText& value);
    void setProject(const OptionalProject& value);
    void setPackage(const OptionalPackage& value);
    void setConfiguration(const OptionalConfiguration& value);
    void setHiddenWindows(const WindowIDs& value);
    void setStopRequestedDuringCountdown(bool value);
    void setStartCancelled(bool value);
    void setTicksSinceCheckpoint(int value);

    // The take's screen segments in order.
    const std::vector<ScreenSegment>& segments() const { return m_segments; }
    void setSegments(std::vector<ScreenSegment> segments);
    // Changes the segments in place (marks one stopped, appends one), then signals.
    void updateSegments(const std::function<void(std::vector<ScreenSegment>&)>& change);

    // The running steps of a take; each signals when it is replaced by another.
    // The 0.1 s recording ticker.
    TimeSource::Timer* ticker() const { return m_ticker.get(); }
    void setTicker(std::unique_ptr<TimeSource::Timer> ticker);
    // Cancels the running countdown.
    const std::optional<CancelToken>& countdownTask() const { return m_countdownTask; }
    void setCountdownTask(const std::optional<CancelToken>& token);
    // The outcome of the running source switch: whether it succeeded.
    const std::optional<Completion<bool>>& activeSwitch() const { return m_activeSwitch; }
    void setActiveSwitch(const std::optional<Completion<bool>>& completion);
    // The stops of failed segments, by segment index.
    const FailureStops& failureStops() const { return m_failureStops; }
    void setFailureStops(const FailureStops& stops);

    // The take's objects; null outside a take.
    BoardWindow* whiteboard() const { return m_whiteboard.get(); }
    BoardRecorder* whiteboardRecorder() const { return m_whiteboardRecorder.get(); }
    AnnotationSession* annotationSession() const { return m_annotationSession.get(); }
    AnnotationOverlay* annotationOverlay() const { return m_annotationOverlay.get(); }
    HandInput* handInput() const { return m_handInput.get(); }
    HandTracker* handTracker() const { return m_handTracker.get(); }
    HandInputSink* handSessionBridge() const { return m_handSessionBridge.get(); }
    HandInputSink* whiteboardInputBridge() const { return m_whiteboardInputBridge.get(); }
    PrompterPanel* teleprompter() const { return m_teleprompter.get(); }
    SystemAudioCaptureService* systemAudioService() const { return m_systemAudioService.get(); }
    SceneSwitcher* sceneDirector() const { return m_sceneDirector.get(); }
    MicrophoneCaptureService* microphoneService() const { return m_microphoneService.get(); }
    CameraCaptureService* cameraService() const { return m_cameraService.get(); }
    EventCaptureService* eventService() const { return m_eventService.get(); }
    RecordingBar* hud() const { return m_hud.get(); }
    CountdownDisplay* countdown() const { return m_countdown.get(); }
    // The newest camera picture for the recording bar; present while the camera runs.
    CameraPreviewFeed* cameraPreview() const { return m_cameraPreview.get(); }

    void setWhiteboard(std::unique_ptr<BoardWindow> value);
    // Hands the whiteboard window to the caller (a stop keeps the board
    // alive until its recorder has rendered the last frame) and signals.
    std::unique_ptr<BoardWindow> releaseWhiteboard();
    void setWhiteboardRecorder(std::unique_ptr<BoardRecorder> value);
    void setAnnotationSession(std::unique_ptr<AnnotationSession> value);
    void setAnnotationOverlay(std::unique_ptr<AnnotationOverlay> value);
    void setHandInput(std::unique_ptr<HandInput> value);
    void setHandTracker(std::unique_ptr<HandTracker> value);
    void setHandSessionBridge(std::unique_ptr<HandInputSink> value);
    void setWhiteboardInputBridge(std::unique_ptr<HandInputSink> value);
    void setTeleprompter(std::unique_ptr<PrompterPanel> value);
    void setSystemAudioService(std::unique_ptr<SystemAudioCaptureService> value);
    void setSceneDirector(std::unique_ptr<SceneSwitcher> value);
    void setMicrophoneService(std::unique_ptr<MicrophoneCaptureService> value);
    void setCameraService(std::unique_ptr<CameraCaptureService> value);
    void setEventService(std::unique_ptr<EventCaptureService> value);
    void setHud(std::unique_ptr<RecordingBar> value);
    void setCountdown(std::unique_ptr<CountdownDisplay> value);
    void setCameraPreview(std::unique_ptr<CameraPreviewFeed> value);

signals:
    void stateChanged();
    void elapsedChanged();
    void cameraEnabledChanged();
    void cursorHighlightEnabledChanged();
    void chapterCountChanged();
    void zoomMarkerCountChanged();
    void retakeCountChanged();
    void cameraAvailableChanged();
    void isWhiteboardVisibleChanged();
    void isTeleprompterVisibleChanged();
    void hasScriptChanged();
    void presentedErrorChanged();
    void warningsChanged();
    void onFinishedChanged();
    void onIdleChanged();
    void annotationModeChanged();
    void handControlsChanged();
    void handTrackingAvailableChanged();
    void pendingSourcesChanged();
    void isSwitchingSourceChanged();
    void takeGenerationChanged();
    void pendingSegmentIndexChanged();
    void pendingSegmentFailedChanged();
    void currentSelectionChanged();
    void currentSourceLabelChanged();
    void sourceUnavailableChanged();
    void scenesChanged();
    void cameraLayoutChanged();
    void sceneSourceUnavailableChanged();
    void projectChanged();
    void packageChanged();
    void configurationChanged();
    void hiddenWindowsChanged();
    void stopRequestedDuringCountdownChanged();
    void startCancelledChanged();
    void ticksSinceCheckpointChanged();
    void whiteboardChanged();
    void whiteboardRecorderChanged();
    void annotationSessionChanged();
    void annotationOverlayChanged();
    void handInputChanged();
    void handTrackerChanged();
    void handSessionBridgeChanged();
    void whiteboardInputBridgeChanged();
    void teleprompterChanged();
    void systemAudioServiceChanged();
    void sceneDirectorChanged();
    void microphoneServiceChanged();
    void cameraServiceChanged();
    void eventServiceChanged();
    void hudChanged();
    void countdownChanged();
    void cameraPreviewChanged();

    // The scene director applied a scene during the take (possibly the
    // active one again): `activeScene` and the director's number may differ.
    void activeSceneChanged();

    void segmentsChanged();
    void tickerChanged();
    void countdownTaskChanged();
    void activeSwitchChanged();
    void failureStopsChanged();

private:
    template <class T, class Signal>
    void assignTracked(T& field, const T& value, Signal signal) {
        if (field == value)
            return;
        field = value;
        emit(this->*signal)();
    }
    template <class T, class Signal>
    void assignObject(std::unique_ptr<T>& field, std::unique_ptr<T> value, Signal signal) {
        // The old object goes after the new one is in place, so that nothing
        // it calls on its way out sees a half-assigned coordinator.
        std::unique_ptr<T> old = std::exchange(field, std::move(value));
        emit(this->*signal)();
    }
    template <class T, class Signal>
    void assignService(std::unique_ptr<T>& field, std::unique_ptr<T> value, Signal signal) {
        const bool changed = field != value;
        std::unique_ptr<T> old = std::exchange(field, std::move(value));
        if (changed)
            emit(this->*signal)();
    }

    // The clock first: the capture services below stamp against it until they go.
    RecordingClock m_clock;
    RecordingState m_state = RecordingState::idle();
    double m_elapsed = 0;
    bool m_cameraEnabled = false;
    bool m_cursorHighlightEnabled = true;
    int m_chapterCount = 0;
    int m_zoomMarkerCount = 0;
    int m_retakeCount = 0;
    bool m_cameraAvailable = false;
    bool m_isWhiteboardVisible = false;
    bool m_isTeleprompterVisible = false;
    bool m_hasScript = false;
    OptionalError m_presentedError{};
    QStringList m_warnings{};
    FinishedCallback m_onFinished{};
    IdleCallback m_onIdle{};
    AnnotationMode m_annotationMode = AnnotationMode::interact;
    HandControlMode m_handControls = HandControlMode::off;
    bool m_handTrackingAvailable = false;
    SourceChanges m_pendingSources{};
    bool m_isSwitchingSource = false;
    int m_takeGeneration = 0;
    OptionalIndex m_pendingSegmentIndex{};
    bool m_pendingSegmentFailed = false;
    OptionalSelection m_currentSelection{};
    QString m_currentSourceLabel{};
    bool m_sourceUnavailable = false;
    Scenes m_scenes{};
    WebcamLayout m_cameraLayout{};
    OptionalText m_sceneSourceUnavailable{};
    OptionalProject m_project{};
    OptionalPackage m_package{};
    OptionalConfiguration m_configuration{};
    WindowIDs m_hiddenWindows{};
    bool m_stopRequestedDuringCountdown = false;
    bool m_startCancelled = false;
    int m_ticksSinceCheckpoint = 0;


    // Destroyed in reverse: the director, services and bridges go before the
    // sessions, boards and inputs they refer to.
    std::unique_ptr<BoardWindow> m_whiteboard;
    std::unique_ptr<BoardRecorder> m_whiteboardRecorder;
    std::unique_ptr<AnnotationSession> m_annotationSession;
    std::unique_ptr<AnnotationOverlay> m_annotationOverlay;
    std::unique_ptr<HandInput> m_handInput;
    std::unique_ptr<HandTracker> m_handTracker;
    std::unique_ptr<HandInputSink> m_handSessionBridge;
    std::unique_ptr<HandInputSink> m_whiteboardInputBridge;
    std::unique_ptr<PrompterPanel> m_teleprompter;
    std::unique_ptr<SystemAudioCaptureService> m_systemAudioService;
    std::unique_ptr<SceneSwitcher> m_sceneDirector;
    std::unique_ptr<MicrophoneCaptureService> m_microphoneService;
    std::unique_ptr<CameraPreviewFeed> m_cameraPreview;
    std::unique_ptr<CameraCaptureService> m_cameraService;
    std::unique_ptr<EventCaptureService> m_eventService;
    std::unique_ptr<RecordingBar> m_hud;
    std::unique_ptr<CountdownDisplay> m_countdown;
    std::vector<ScreenSegment> m_segments;
    std::unique_ptr<TimeSource::Timer> m_ticker;
    std::optional<CancelToken> m_countdownTask;
    std::optional<Completion<bool>> m_activeSwitch;
    FailureStops m_failureStops;
};

}  // namespace rendivo

#pragma once

#include "capture/EncoderCostCalibrator.h"
#include "recording/CoordinatorProperties.h"
#include "recording/HandControlChain.h"
#include "recording/RecordingPlatform.h"
#include "recording/RecordingShutdownTarget.h"
#include "recording/ResolvedSource.h"
#include "recording/SceneHostOperations.h"
#include "recording/SceneSwitchHost.h"
#include "recording/ScreenSegment.h"
#include "recording/SourceSwitching.h"
#include "recording/TakePreparation.h"
#include "recording/TakeStart.h"
#include "recording/TakeMarkers.h"
#include "recording/TakeStop.h"
#include "recording/TakeTicker.h"
#include "recording/TrackFailures.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>
#include <tuple>

class QScreen;

namespace rendivo {

class AppSettings;
class AssetLibrary;
class PermissionGate;
class ProjectStore;
class TakePresentation;

// The one owner of the current take.
//
// Ownership: the application makes exactly one coordinator at start-up and
// keeps it for the life of the process; every take runs through it, one at a
// time. It owns the media clock, the take's capture services and the
// presentation objects it has the TakePresentation factory make; the store,
// settings, permission gate, library, platform bundle and factory are
// borrowed and must outlive it.
//
// Thread: the GUI thread only. Capture services report from their own
// threads; every report hops to the GUI thread through a queued call that
// checks a QPointer to the coordinator there and does nothing once it is gone.
//
// Invariants: every operation checks `state` first and returns at once,
// changing nothing, outside the states that accept it. The asynchronous
// operations (start, stop, source switch) suspend on the GUI thread while
// other operations run, so each re-checks the state (and a source switch
// the take generation) after every suspension. `takeGeneration` grows by one
// at every accepted start and never decreases.
class RecordingCoordinator : public CoordinatorProperties, public SceneSwitchHost, public RecordingShutdownTarget {
    Q_OBJECT
public:
    using ResolvedSource = rendivo::ResolvedSource;
    using Segment = ScreenSegment;

    RecordingCoordinator(ProjectStore& projectStore, AppSettings& settings, PermissionGate& permissions,
                         AssetLibrary& assets, RecordingPlatform platform, TakePresentation& presentation,
                         QObject* parent = nullptr);
    ~RecordingCoordinator() override;

    ProjectStore& projectStore() const { return m_projectStore; }
    AppSettings& settings() const { return m_settings; }
    PermissionGate& permissions() const { return m_permissions; }
    AssetLibrary& assets() const { return m_assets; }
    const RecordingPlatform& platform() const { return m_platform; }
    TakePresentation& presentation() const { return m_presentation; }

    // Operations callers use, with the states that accept them. Arguments of
    // the asynchronous ones are copied before their first suspension.
    QCoro::Task<> startRecording(const RecordingConfiguration& configuration);  // idle
    void cancelCountdown();                                                     // countdown
    void pause();                                                               // recording
    void resume();                                                              // paused
    QCoro::Task<> stop() override;                                              // recording, paused
    // Markers and presentation toggles: recording, paused.
    void addChapter();
    void addZoomMarker();
    void markRetake();
    void markMistake();
    void toggleCamera();
    void toggleWhiteboard();
    void toggleTeleprompter();
    void setAnnotationMode(AnnotationMode mode);
    void clearAnnotations();
    void recordCursorHighlightToggle();
    void handleScriptCue(const ScriptCue& cue);
    void setHandControls(HandControlMode mode);  // recording, paused
    // Has the take's scene director switch to scene `id`, the scene's source
    // included: recording or paused, in a take with scenes. Returns at once.
    void activateScene(const QUuid& id);
    // The scene applied last, in any state.
    std::optional<RecordingScene> activeScene() const;

    // Measures ahead of a take the encoder costs a take of `configuration`
    // from `content` would look up and the cache lacks, so that the first
    // take on a machine decides with this machine's figures: idle only,
    // returns at once (the cache is read on the calibration pool). A take
    // that starts holds those not yet measured until it has ended
    // (EncoderCostCalibrator).
    void calibrateAhead(const RecordingConfiguration& configuration, const CaptureSources::Content& content);

    // RecordingShutdownTarget: what a quit during a take uses.
    const RecordingState& state() const override { return CoordinatorProperties::state(); }
    void cancelStart() override;  // countdown, preparing

    // A lost optional track: recording or paused, each warning once per take.
    void trackLost(const TrackFailures::Failure& failure);
    // The microphone is too loud: in any state, only a notice on the bar.
    void reportMicrophoneTooHot();

    // SceneSwitchHost: the snapshot in any state, the changes while
    // recording or paused.
    ScenePresentationState presentationState() const override;
    QCoro::Task<CaptureSources::Content> liveSources() override;
    QCoro::Task<bool> switchSource(const CaptureSourceSelection& selection) override;
    void setCameraVisible(bool visible) override;
    void setCameraLayout(const WebcamLayout& layout) override;
    void setWhiteboardVisible(bool visible) override;
    void setAnnotation(SceneAnnotationMode mode) override;
    void didActivateScene(const RecordingScene& scene, int number, const std::vector<SceneAction>& changes,
                          const std::optional<QString>& unavailableSource) override;

    // The screen on which the take's own windows appear: for a display
    // selection the screen showing that display, else (and when none does)
    // the primary screen; null only without any screen.
    QScreen* screenForCapture(const std::optional<CaptureSourceSelection>& selection) const;
    // The take's media time now (during a pause, where the pause began), read
    // under the clock's lock.
    double clockTime();
    // Where the bar, the whiteboard and the teleprompter open: the screen of the source
    // the take was started with (a later switch does not move them).
    QScreen* takeScreen() const;
    // Hides the application's visible, normal, non-tool windows and keeps
    // them in `hiddenWindows` (replacing any earlier list).
    void hideAppWindows();
    // Brings back the windows of `hiddenWindows` in order, empties the list
    // and activates the application (also when nothing was hidden).
    void restoreAppWindows();

    // The steps of a take that make its screen segments.
    // Throws RendivoError (see CaptureSourceResolver::resolve); only the
    // configuration's quality is read.
    ResolvedSource resolveCaptureSource(const CaptureSourceSelection& selection,
                                        const CaptureSources::Content& content,
                                        const std::optional<RecordingConfiguration>& configuration) const;
    // Segment `index` of `resolved` in `folderPath`, not started, at the
    // frame rate of the take's configuration. Its codec rule counts the
    // take's camera at the camera's own size, and no camera when none runs. Its stream failures reach
    // `segmentFailed` on the GUI thread, never after the coordinator is gone.
    Segment makeSegment(const ResolvedSource& resolved, int index, const QString& folderPath);
    // A segment's stream failed or its file could not be written: recording or paused.
    void segmentFailed(const RendivoError& error, int index);
    // Marks segment `index` stopped (replaced or failed); no effect without one.
    void markSegmentStopped(int index);
    // The current screen source no longer records: recording or paused, the
    // first report only (until a switch succeeds).
    void captureSourceUnavailable();
    void screenWriterFailed();
    // The take that had `generation` and `package` when a switch began still runs.
    bool isCurrentTake(int generation, const ProjectPackage& package) const;

    // What the hand tracker asks before it hands an observation to its
    // input: true only while the state is exactly recording (a pause stops
    // hand input) and never once the coordinator is gone. GUI thread.
    std::function<bool()> handObservationGate();

    // The steps of starting a take (see TakePreparation and TakeStart).
    // Builds every object of the take, beside the countdown; throws
    // StartCancelled when a cancel or a quit stopped the start meanwhile,
    // else the failing step's error.
    QCoro::Task<> prepare(const RecordingConfiguration& configuration);
    // Releases whatever the take built, removes its half-made project and
    // returns to idle. Never throws.
    QCoro::Task<> abortStart();
    void beginRecording();
    // The ticker's step and the take's recovery record (see TakeTicker).
    void tick();
    void checkpoint();
    // The 0.1 s ticker of a running take; it holds the coordinator weakly.
    void startTicker();
    // Hand controls (see HandControlChain).
    void configureHandControls(CameraCaptureService& camera, HandControlMode mode,
                               const std::optional<QString>& deviceID);
    void stopHandControls();
    void routeHandInput();
    std::unique_ptr<SceneSwitcher> makeSceneDirector(const std::vector<RecordingScene>& scenes);
    // Adds `text` to the take's warnings unless it is there already.
    void appendWarning(const QString& text);

    // Handlers of the take's objects, wired by the preparation. Each does
    // nothing outside the states that accept it.
    void whiteboardVisibilityChanged(bool visible);
    void whiteboardCanvasMoved(const QRectF& frame);
    void teleprompterVisibilityChanged(bool visible);
    void teleprompterGeometryChanged(const QPointF& origin, const QSizeF& size);
    void whiteboardWriteFailed();
    void cameraLost(const QString& reason);
    void cameraWriteFailed();
    void microphoneHotInput();
    void microphoneLost(const QString& reason);
    void microphoneWriteFailed();
    void systemAudioStreamFailed(const ErrorInfo& error);
    void systemAudioWriteFailed();
    // `segmentIndex`: the segment whose window event capture followed.
    void trackedWindowLost(int segmentIndex);
    // What event capture calls when the window of segment `segmentIndex` is gone.
    std::function<void()> trackedWindowLossHandler(int segmentIndex);
    void captureSpaceChanged(const CaptureSpace& space);

    // A callback for a GUI-thread object: calls `handler` while the
    // coordinator lives.
    template <class... Params>
    std::function<void(Params...)> weakHandler(void (RecordingCoordinator::*handler)(Params...)) {
        QPointer<RecordingCoordinator> coordinator(this);
        return [coordinator, handler](Params... args) {
            if (coordinator)
                (coordinator.data()->*handler)(args...);
        };
    }
    // A callback for a capture queue or a writer thread: copies the
    // arguments and calls `handler` on the GUI thread, while the coordinator
    // lives. The QPointer is made and read on the GUI thread only.
    template <class... Params>
    std::function<void(Params...)> guiHandler(void (RecordingCoordinator::*handler)(Params...)) {
        auto coordinator = std::make_shared<QPointer<RecordingCoordinator>>(this);
        return [coordinator, handler](Params... args) {
            QCoreApplication* application = QCoreApplication::instance();
            if (!application)
                return;
            QMetaObject::invokeMethod(
                application,
                [coordinator, handler, copies = std::make_tuple(std::decay_t<Params>(args)...)] {
                    if (RecordingCoordinator* alive = coordinator->data())
                        std::apply([alive, handler](const auto&... values) { (alive->*handler)(values...); },
                                   copies);
                },
                Qt::QueuedConnection);
        };
    }

private:
    bool isRunning() const { return state().isRunning(); }

    ProjectStore& m_projectStore;
    AppSettings& m_settings;
    PermissionGate& m_permissions;
    AssetLibrary& m_assets;
    RecordingPlatform m_platform;
    TakePresentation& m_presentation;
    // Held while the recorder is not idle.
    std::optional<EncoderCostCalibrator::Pause> m_calibrationPause;
    // The steps of a take, each working on the properties above.
    TakePreparation m_preparation{*this};
    TakeStart m_start{*this};
    TakeTicker m_takeTicker{*this};
    HandControlChain m_hands{*this};
    TakeStop m_stop{*this};
    TrackFailures m_trackFailures{*this};
    SourceSwitching m_switching{*this};
    TakeMarkers m_markers{*this};
    SceneHostOperations m_sceneHost{*this};
};

}  // namespace rendivo

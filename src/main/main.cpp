#include "annotation/HandSessionBridge.h"
#include "annotation/LiveAnnotationOverlayController.h"
#include "annotation/LiveAnnotationSession.h"
#include "annotation/UndoGestureBadge.h"
#include "annotation/WhiteboardInputBridge.h"
#include "annotation/hand/HandAnnotationInput.h"
#include "annotation/hand/HandCalibrationView.h"
#include "annotation/hand/HandTrackingService.h"
#include "app/AppModel.h"
#include "app/AppTakePresentation.h"
#include "app/ContentView.h"
#include "app/DeferredIconStyle.h"
#include "app/DeferredQuit.h"
#include "app/FontWarmUp.h"
#include "app/HomeView.h"
#include "app/MainWindow.h"
#include "app/RendivoSymbols.h"
#include "app/ScrollAreaAccessibility.h"
#include "app/SecondLaunchAlert.h"
#include "app/SettingsView.h"
#include "app/SingleInstance.h"
#include "capture/EncoderCostCalibrator.h"
#include "editor_ui/EditorView.h"
#include "model/LogCategories.h"
#include "platform/LinuxDesktopServices.h"
#include "platform/LinuxDeviceDiscovery.h"
#include "platform/LinuxPermissionProbe.h"
#include "platform/TfliteHandPoseDetector.h"
#include "platform/V4l2CameraSource.h"
#include "platform/ScreenStill.h"
#include "platform/SystemTimeSource.h"
#include "platform/TemporaryFolder.h"
#include "platform/WorkPools.h"
#include "platform/XcbGlobalShortcuts.h"
#include "platform/XcbOverlayWindowSupport.h"
#include "platform/XkbKeyboardLayout.h"
#include "recording/HeadlessStandIns.h"
#include "recording/LinuxRecordingPlatform.h"
#include "storage/EncoderCostCache.h"
#include "recording_ui/CountdownWindow.h"
#include "recording_ui/HandControlsSupport.h"
#include "recording_ui/NewRecordingView.h"
#include "recording_ui/RecordingHUDController.h"
#include "recording_ui/SavingRecordingNote.h"
#include "scenes_ui/SceneSetupSheet.h"
#include "storage/LibraryMigration.h"
#include "storage/PreferencesMigration.h"
#include "teleprompter/TeleprompterPanelController.h"
#include "whiteboard/WhiteboardBoardContent.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardRecorder.h"
#include "whiteboard/WhiteboardWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The live annotation's hold-to-undo badge, shown on the whiteboard's stage
// at the hand pointer.
class StageUndoBadge : public rendivo::WhiteboardUndoBadge {
public:
    explicit StageUndoBadge(QWidget* parent) : m_badge(new rendivo::UndoGestureBadge(parent)) {}
    QWidget* widget() override { return m_badge; }
    void setProgress(std::optional<double> progress) override { m_badge->setProgress(progress); }
    void setFlashing(bool flashing) override { m_badge->setFlashing(flashing); }

private:
    rendivo::UndoGestureBadge* m_badge;
};

// How long the quit waits for the jobs on the work pools: well within the
// 30 s a later launch waits for this process to end.
constexpr std::chrono::milliseconds kPoolsAtQuitLimit{10'000};

// Destroyed right before the application: once the quit gave up waiting
// for the work pools, the process ends there, everything else destroyed.
// The application's destructor waits for Qt's shared pool without a bound,
// and the exit's destructors would take the libraries a job still running
// uses from under it (every file is closed and every setting written by
// now).
struct EndIfPoolsBusy {
    const bool& poolsDone;
    const int& code;
    ~EndIfPoolsBusy() {
        if (poolsDone)
            return;
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

// The program from its start to its end, everything it made destroyed.
int runApplication(int argc, char* argv[]) {
    using namespace rendivo;
    // Taken at the quit, held until everything below has been destroyed.
    std::optional<EncoderCostCalibrator::Pause> calibrationsStopped;
    QApplication app(argc, argv);
    bool poolsDone = true;
    int code = 0;
    const EndIfPoolsBusy endIfPoolsBusy{poolsDone, code};
    // The same style, with the standard icons that no screen shows yet left
    // unread: reading one loads every image format plugin.
    QApplication::setStyle(new DeferredIconStyle(QStyleFactory::create(QApplication::style()->name())));
    QApplication::setOrganizationName(QStringLiteral("Rendivo"));
    QApplication::setApplicationName(QStringLiteral("Rendivo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Rendivo"));
    // The take and the library outlive the window: only Quit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any window: a screen reader may ask for a scroll area's
    // children by an index that went away as a scroll bar hid.
    installScrollAreaAccessibility();

    // One instance per library: a second launch brings the running one's
    // window back (closed windows have no other way back) and ends. One that
    // finds the running instance busy or quitting waits for it, and says so
    // in an alert if it neither answers nor ends; one that cannot reach it
    // says so too. Either ends before anything reads or writes the library.
    SingleInstance instance(SingleInstance::defaultLockFolder(), SingleInstance::defaultSocketPath());
    switch (SecondLaunchAlert::claim(instance)) {
    case SingleInstance::Claim::primary: break;
    case SingleInstance::Claim::handedOver: return 0;
    case SingleInstance::Claim::noAnswer:
    case SingleInstance::Claim::unreachable: return 1;
    }
    // On another core while the models are built; a second launch, which
    // ends above, reads none.
    startOnPool(workPool(WorkPool::warmUp), "font warm-up", warmUpFonts);
    // Meanwhile on this thread, which would otherwise wait for the fonts:
    // the icon theme, which the first symbol drawn reads.
    RendivoSymbols::readIconTheme();

    // The platform's parts, made after the QApplication, live as long as the model.
    LinuxRecordingPlatform recordingPlatform;
    RecordingPlatform recording = recordingPlatform.platform();
    XcbGlobalShortcuts shortcuts;
    XkbKeyboardLayout keyboardLayout;
    LinuxDeviceDiscovery devices;
    // Its first reading of the camera and the microphone waits for the window's first frame.
    LinuxPermissionProbe permissionProbe(recording.screenCaptureAccess, recording.inputEventSource,
                                         QStringLiteral("/dev"), LinuxPermissionProbe::FirstReading::onResume);
    LinuxDesktopServices desktop;
    QSettings settingsStore;  // ~/.config/Rendivo/Rendivo.conf
    recording.encoderCosts = std::make_shared<EncoderCostCache>(settingsStore);
    // A development build kept its settings in ~/.config/com.fernbright.lessonic.conf.
    QSettings developmentStore(QSettings::NativeFormat, QSettings::UserScope,
                               PreferencesMigration::kDevelopmentIdentifier);
    // Each tracker loads its own detector; without the models the screens
    // offer no hand controls and say why.
    const HandPoseDetectorFactory handPoseDetectors =
        TfliteHandPoseDetector::factory(TfliteHandPoseDetector::defaultModelFolder());
    // Asked once the window's first frame is on screen: a detector loads its
    // models and runs a first analysis to answer.
    HandControlsAvailability handControls;
    const auto makeBar = [&keyboardLayout,
                          &handControls](RecordingCoordinator& coordinator) -> std::unique_ptr<RecordingBar> {
        return std::make_unique<RecordingHUDController>(coordinator, keyboardLayout.keyNamer(), std::nullopt,
                                                        handControls.support());
    };
    const auto makePrompter = [&recording](const TeleprompterScript& script,
                                           const std::optional<QPointF>& savedOrigin) -> std::unique_ptr<PrompterPanel> {
        return std::make_unique<TeleprompterPanelController>(script, savedOrigin, recording.timeSource);
    };
    SystemTimeSource boardTime;
    XcbOverlayWindowSupport overlayWindows;
    AppTakePresentation presentation([] { return std::make_unique<CountdownWindow>(); }, makeBar, makePrompter);
    presentation.setAnnotationFactories(
        [](const AnnotationSessionSettings& settings) -> std::unique_ptr<AnnotationSession> {
            return std::make_unique<LiveAnnotationSession>(settings);
        },
        [](AnnotationSession& session) -> std::unique_ptr<HandInputSink> {
            return HandSessionBridge::forSession(session);
        },
        [&overlayWindows, &recording](AnnotationSession& session) -> std::unique_ptr<AnnotationOverlay> {
            auto* live = dynamic_cast<LiveAnnotationSession*>(&session);
            if (!live)
                return std::make_unique<HeadlessAnnotationOverlay>();
            // Under the marks while annotating without a compositing manager.
            auto takeStill = [&recording](const QRectF& area) {
                const QScreen* primary = QGuiApplication::primaryScreen();
                const double primaryHeight = primary ? primary->geometry().height() * primary->devicePixelRatio() : 0;
                return takeScreenStill(recording.screenSource, recording.shareableContent, area, primaryHeight,
                                       {QCoreApplication::applicationPid()});
            };
            return std::make_unique<LiveAnnotationOverlayController>(*live, overlayWindows, takeStill);
        });
    presentation.setHandFactories(
        [handPoseDetectors](double maxFramesPerSecond) -> std::unique_ptr<HandTracker> {
            return std::make_unique<HandTrackingService>(handPoseDetectors, maxFramesPerSecond);
        },
        [](const std::optional<Homography>& homography, bool drawingEnabled) -> std::unique_ptr<HandInput> {
            return std::make_unique<HandAnnotationInput>(homography, drawingEnabled);
        });
    presentation.setWhiteboardFactories(
        [&boardTime](AssetLibrary& library) -> std::unique_ptr<BoardWindow> {
            return std::make_unique<WhiteboardWindowController>(
                library, boardTime, WhiteboardImageCache::shared(),
                [](QWidget* parent) { return std::make_unique<StageUndoBadge>(parent); });
        },
        [&boardTime](BoardContent& board, const BoardRecorderSettings& settings) -> std::unique_ptr<BoardRecorder> {
            return makeWhiteboardBoardRecorder(board, settings, boardTime, WhiteboardImageCache::shared());
        },
        [](BoardContent& board, PointerStyle pointerStyle) -> std::unique_ptr<HandInputSink> {
            return WhiteboardInputBridge::forBoard(board, pointerStyle);
        });

    AppModel model(AppPlatform{.recording = recording,
                               .shortcuts = shortcuts,
                               .keyboardLayout = keyboardLayout,
                               .devices = devices,
                               .permissionProbe = permissionProbe,
                               .desktop = desktop,
                               .settingsStore = settingsStore,
                               .developmentSettingsStore = &developmentStore,
                               .moviesDirectory = LibraryMigration::moviesDirectory()},
                   presentation);
    // Shows while a stop takes long to finish the take's files.
    SavingRecordingNote savingNote(model.recorder());
    // The quit has been decided by then: the event loop ends without asking
    // the windows, since one that refuses to close (the export's sheet
    // showing "Export complete") would make QCoreApplication::quit() do
    // nothing.
    DeferredQuit quit(model, [] { QCoreApplication::exit(0); });
    quit.watchSignals();

    qCInfo(log::app, "%s launched, bundle %s", "Rendivo", qUtf8Printable(bundleIdentifier()));

    RouteScreens screens;
    screens.home = [&desktop](AppModel& m) -> QWidget* { return new HomeView(m, desktop); };
    screens.newRecording = [&desktop, &keyboardLayout, &handControls, &recording,
                            handPoseDetectors](AppModel& appModel) {
        auto* view = new NewRecordingView(appModel, handControls.support(),
                                          SceneSetupSheet::factory(desktop, keyboardLayout.keyNamer()));
        view->setHandCalibrationFactory(HandCalibrationView::factory(
            {[](const std::optional<QString>& id) { return V4l2CameraSource::lookup(id); },
             recording.makeCameraSource, handPoseDetectors},
            desktop));
        QObject::connect(&handControls, &HandControlsAvailability::changed, view,
                         &NewRecordingView::setHandControlsSupport);
        return view;
    };
    // The editor's player, export service and save dialog are the screen's defaults.
    screens.editor = [](AppModel& appModel, const ProjectStore::Entry& entry) -> QWidget* {
        return new EditorView(appModel, entry, EditorScreenServices{});
    };
    MainWindow window(model, desktop, std::move(screens));
    const auto bringToFront = [&window] { window.bringToFront(); };
    model.setActivateApplication(bringToFront);
    // A take's end: the windows it hid are back, and the main window takes the focus.
    presentation.widgetWindows().setActivate(bringToFront);
    // A later launch: during a take it shows nothing and takes no focus.
    instance.setActivate([&model] { model.activateApplication(); });
    // Made when first opened: its seven pages are no part of the first frame.
    std::unique_ptr<SettingsView> settingsWindow;
    model.setOpenSettings([&settingsWindow, &model, &desktop] {
        if (!settingsWindow)
            settingsWindow = std::make_unique<SettingsView>(model, desktop);
        settingsWindow->open();
    });
    // The hand models' load and first analysis hold a core for a while: they
    // start once the first frame is on screen and the library is listed
    // (after the paint of its cards, which a zero timer lets go first), so
    // that on a small machine they do not hold back the home screen's cards.
    // A listing that takes long does not keep them waiting beyond a few seconds.
    auto handControlsAsked = std::make_shared<bool>(false);
    const auto askHandControls = [&handControls, handPoseDetectors, handControlsAsked] {
        if (std::exchange(*handControlsAsked, true))
            return;
        handControls.findFrom(handPoseDetectors);
    };
    QObject::connect(&window, &MainWindow::firstFramePainted, &handControls, [&model, &handControls, askHandControls] {
        ProjectStore& store = model.projectStore();
        const auto afterTheCards = [&handControls, askHandControls] {
            QTimer::singleShot(0, &handControls, askHandControls);
        };
        if (store.isListed()) {
            afterTheCards();
            return;
        }
        QObject::connect(&store, &ProjectStore::isListedChanged, &handControls, [&store, afterTheCards] {
            if (store.isListed())
                afterTheCards();
        });
        QTimer::singleShot(3000, &handControls, askHandControls);
    });
    QObject::connect(&window, &MainWindow::firstFramePainted, &window, [&permissionProbe] { permissionProbe.resume(); });
    QObject::connect(&window, &MainWindow::contentShown, &quit, &DeferredQuit::setWindowShown);
    QObject::connect(&window, &MainWindow::quitRequested, &quit, &DeferredQuit::requestQuit);
    quit.setAlertParent(&window);
    QObject::connect(&quit, &DeferredQuit::waitingChanged, window.contentView(), &ContentView::setQuitNoteVisible);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &quit, &DeferredQuit::commitData);
    // From the moment the quit waits for the take, and in any case once it
    // ends the event loop, a later launch waits for this process to end
    // rather than being handed a window about to close.
    QObject::connect(&quit, &DeferredQuit::waitingChanged, &instance, [&instance](bool waiting) {
        if (waiting)
            instance.setEnding();
    });
    QObject::connect(&quit, &DeferredQuit::quitting, &instance, &SingleInstance::setEnding);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::setEnding);

    window.show();
    code = app.exec();
    // A measurement of the encoders is work the program gave itself, not
    // one the person waits for: it is given up where it is (what it
    // finished stays stored), and its encoder is not waited for.
    calibrationsStopped = EncoderCostCalibrator::stopForQuit();
    // Jobs still on the pools end before anything they use is destroyed,
    // but the quit never waits for ever: a job may hang, and a pool whose
    // thread could not be started counts that thread as busy for good.
    QElapsedTimer waited;
    waited.start();
    const PoolsWait pools = waitForWorkPools(kPoolsAtQuitLimit);
    poolsDone = pools == PoolsWait::done;
    switch (pools) {
    case PoolsWait::done: break;
    case PoolsWait::busy:
        qCCritical(log::app, "Work pools still busy %lld ms after the quit (%s); ending without waiting for them",
                   qlonglong(waited.elapsed()), qUtf8Printable(busyPoolJobs()));
        break;
    case PoolsWait::threadMissing:
        qCCritical(log::app,
                   "A work pool could not start a thread earlier, so a job may never run; "
                   "ending without waiting for it (the pools were otherwise idle after %lld ms)",
                   qlonglong(waited.elapsed()));
        break;
    }
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before the application object, which asks Qt for its runtime folder
    // as it starts: Qt's is in QDir::tempPath(), which is "" when TMPDIR
    // names no folder, so that without XDG_RUNTIME_DIR it would make
    // "/runtime-<user>" at the root of the file system. Pointed at the
    // checked temporary folder, nothing is made outside it (the log says
    // which folder is used, and why).
    rendivo::TemporaryFolder::settle();
    const int code = runApplication(argc, argv);
    // A measurement given up at the quit may not have ended yet (its pool
    // job still running, or its encoder still stopping on a thread of its
    // own): the exit's destructors would take what that thread uses from
    // under it, so the program ends without them (every file is closed and
    // every setting written by now). Nothing here waits for a measuring
    // process's collection: it is not this program's child, or, where
    // orphans come back to this program, it is collected on a thread of its
    // own that nothing waits for.
    if (rendivo::EncoderCostCalibrator::measurementEnding()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

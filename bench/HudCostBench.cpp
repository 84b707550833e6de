// The recording bar's cost during a take: one take of N seconds
// (RENDIVO_BENCH_SECONDS, default 60) of the synthetic screen at 30 fps,
// written by the real movie writer, with the recording bar shown, expanded
// and pulsing (--bar) or with the bar's role taken by the headless stand-in
// (--stand-in). Prints the CPU time of the whole process, and of its GUI
// thread (where the bar lives), from the start of recording to the stop. bench/hud_cost.sh runs both on the same X server
// and compares them.

#include "app/AppTakePresentation.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeScreenSource.h"
#include "platform/FakeShareableContent.h"
#include "recording/LinuxRecordingPlatform.h"
#include "recording/PermissionGate.h"
#include "recording/RecordingCoordinator.h"
#include "recording_ui/RecordingHUDController.h"
#include "storage/AppSettings.h"
#include "storage/AssetLibrary.h"
#include "storage/ProjectStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

using namespace rendivo;

namespace {

// Stands in for the permission gate: ensureAccess finishes at once without suspending, and status
// reports every kind as granted, so starting the take never waits on a prompt.
class GrantedPermissions : public PermissionGate {
public:
    QCoro::Task<> ensureAccess(const RecordingConfiguration&) override { co_return; }
    PermissionStatus status(PermissionKind) const override { return PermissionStatus::granted; }
};

// Reads the given POSIX clock and folds it into seconds, e.g. tv_sec 3 and tv_nsec 250000000 give
// 3.25.
double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Pumps the Qt event loop until the condition holds, returning false once more than limit has
// elapsed; each round handles events for at most 20 ms, then sleeps 5 ms. A condition that is
// already true returns true without pumping.
bool runEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Builds the coordinator around a synthetic screen, waits for the take to reach recording,
// measures CPU over the take, stops it and prints one RESULT line; returns 1 when the take does
// not start within 60 s.
int run(bool withBar) {
    bool ok = false;
    // A missing, non-numeric, zero or negative value falls back to 60, e.g. "abc" or "-5" give 60
    // and "15" gives 15.
    int seconds = qEnvironmentVariableIntValue("RENDIVO_BENCH_SECONDS", &ok);
    if (!ok || seconds <= 0)
        seconds = 60;
    // Settings, projects and assets all live in this temporary directory, which is removed on
    // destruction, so runs never share stored state.
    QTemporaryDir dir;
    QSettings settingsStore(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    AppSettings settings(settingsStore);
    ProjectStore store(dir.filePath(QStringLiteral("Projects")));
    AssetLibrary assets(dir.filePath(QStringLiteral("Assets")));
    GrantedPermissions permissions;

    // The synthetic screen in place of the display; everything else real.
    LinuxRecordingPlatform linuxPlatform;
    // Only the shareable content, capture access and screen source are replaced below; frames
    // still go through the real movie writer, clocks and device factories.
    const RecordingPlatform real = linuxPlatform.platform();
    // One 1280×720 display with id 1, which is the id the configuration selects below.
    FakeShareableContent content({{ShareableDisplay{1, QRectF(0, 0, 1280, 720)}}, {}, {}},
                                 {ShareableScreen{1, QStringLiteral("Synthetic"), QRectF(0, 0, 1280, 720), 1.0}});
    FakeScreenSource screen;
    FakeScreenCaptureAccess access;
    RecordingPlatform platform{.shareableContent = content,
                               .screenCaptureAccess = access,
                               .screenSource = screen,
                               .inputEventSource = real.inputEventSource,
                               .windowGeometry = real.windowGeometry,
                               .makeCameraSource = real.makeCameraSource,
                               .makeMicrophoneSource = real.makeMicrophoneSource,
                               .makeSystemAudioSource = real.makeSystemAudioSource,
                               .movieWriterFactory = real.movieWriterFactory,
                               .hostClock = real.hostClock,
                               .timeSource = real.timeSource,
                               .projectFileWriter = real.projectFileWriter,
                               .videoFrameReader = real.videoFrameReader};

    AppTakePresentation presentation({}, [withBar](RecordingCoordinator& coordinator) -> std::unique_ptr<RecordingBar> {
        if (withBar)
            return std::make_unique<RecordingHUDController>(coordinator);
        return std::make_unique<HeadlessRecordingBar>();
    });
    // Declared after everything it is given, so as a local it is destroyed before any of them.
    RecordingCoordinator coordinator(store, settings, permissions, assets, platform, presentation);

    RecordingConfiguration configuration;
    configuration.source = CaptureSourceSelection::display(1, QStringLiteral("Synthetic"));
    configuration.frameRate = CaptureFrameRate::fps30;
    // Camera and both audio sources are off, so the screen track is the only media written in
    // either mode.
    configuration.cameraEnabled = false;
    configuration.microphoneEnabled = false;
    configuration.systemAudioEnabled = false;
    QCoro::Task<> starting = coordinator.startRecording(configuration);
    if (!runEventsUntil([&] { return coordinator.state().is(RecordingState::Case::recording); },
                        std::chrono::seconds(60))) {
        std::fprintf(stderr, "the take did not start\n");
        return 1;
    }
    // The window opens only once recording has begun, so setup is not counted. The thread clock
    // belongs to the calling thread, which created the QApplication in main, i.e. the GUI thread.
    const double cpuAtStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double guiAtStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    // The limit of seconds + 10 leaves the elapsed-time condition to end the wait; the pumping and
    // sleeping here run identically in both modes.
    runEventsUntil([&] { return wall.elapsed() >= seconds * 1000LL; }, std::chrono::seconds(seconds + 10));
    // The process clock sums every thread, including capture and encoding, while the thread clock
    // covers only the GUI thread.
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuAtStart;
    const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiAtStart;
    const double elapsed = wall.elapsed() / 1000.0;
    // Reports which bar the coordinator really installed, so a RESULT line with bar=0 under --bar
    // would show the mode did not take effect.
    const bool barShown = dynamic_cast<RecordingHUDController*>(coordinator.hud()) != nullptr;
    // Stopping comes after the figures are taken, so finishing the movie is not counted.
    QCoro::Task<> stopping = coordinator.stop();
    runEventsUntil([&] { return stopping.isReady(); }, std::chrono::seconds(120));
    std::printf("RESULT mode=%s cpu_seconds=%.3f gui_thread_cpu_seconds=%.3f wall_seconds=%.3f bar=%d\n",
                withBar ? "bar" : "stand-in", cpu, gui, elapsed, barShown ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Only argv[1] is looked at; any other first argument, or none, prints usage and exits with 2.
    const bool withBar = argc > 1 && std::strcmp(argv[1], "--bar") == 0;
    const bool standIn = argc > 1 && std::strcmp(argv[1], "--stand-in") == 0;
    if (!withBar && !standIn) {
        std::fprintf(stderr, "usage: %s --bar | --stand-in\n", argv[0]);
        return 2;
    }
    return run(withBar);
}

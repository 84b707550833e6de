// The live annotation overlay's cost during a take: one take of N seconds
// (RENDIVO_BENCH_SECONDS, default 60) of the synthetic 1920 × 1080 screen at
// 30 fps, written by the real movie writer, with 20 marks on the take's
// session and its laser pointer moved every 1/30 s (as a hand moves it), and
// either the real overlay window over the display (--overlay) or the
// overlay's role taken by the headless stand-in (--stand-in). Prints, from
// the start of recording to the stop, the CPU time of the whole process, of
// its GUI thread (where the overlay draws), of the take's capture and
// encoding threads (the same work in both, named com.rendivo.capture… and
// rendivo.encode), and of the processes whose ids RENDIVO_BENCH_X_PID and
// RENDIVO_BENCH_COMPOSITOR_PID name (the X server and the compositing
// manager, which draw what the overlay shows). bench/overlay_cost.sh runs
// both on the same X server with a compositing manager and compares them.

#include "annotation/LiveAnnotationOverlayController.h"
#include "annotation/LiveAnnotationSession.h"
#include "app/AppTakePresentation.h"
#include "platform/FakeScreenCaptureAccess.h"
#include "platform/FakeScreenSource.h"
#include "platform/FakeShareableContent.h"
#include "recording/LinuxRecordingPlatform.h"
#include "recording/PermissionGate.h"
#include "recording/RecordingCoordinator.h"
#include "platform/XcbOverlayWindowSupport.h"
#include "recording/HeadlessStandIns.h"
#include "storage/AppSettings.h"
#include "storage/AssetLibrary.h"
#include "storage/ProjectStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <ctime>
#include <functional>

#include <unistd.h>

using namespace rendivo;

namespace {

class GrantedPermissions : public PermissionGate {
public:
    QCoro::Task<> ensureAccess(const RecordingConfiguration&) override { co_return; }
    PermissionStatus status(PermissionKind) const override { return PermissionStatus::granted; }
};

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// utime + stime of a /proc stat file, in seconds; 0 when it cannot be read.
double statCpuSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readAll();
    // The fields after the command name, which is in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double processCpuSeconds(const char* pidVariable) {
    const QByteArray pid = qgetenv(pidVariable);
    return pid.isEmpty() ? 0 : statCpuSeconds(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
}

// The CPU time of this process's capture and encoding threads.
double encodingCpuSeconds() {
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (name.startsWith("com.rendivo.cap") || name.startsWith("rendivo.encode") || name.startsWith(".capture."))
            total += statCpuSeconds(tasks.filePath(tid + QStringLiteral("/stat")));
    }
    return total;
}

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

int run(bool withOverlay) {
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("RENDIVO_BENCH_SECONDS", &ok);
    if (!ok || seconds <= 0)
        seconds = 60;
    QTemporaryDir dir;
    QSettings settingsStore(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    AppSettings settings(settingsStore);
    ProjectStore store(dir.filePath(QStringLiteral("Projects")));
    AssetLibrary assets(dir.filePath(QStringLiteral("Assets")));
    GrantedPermissions permissions;

    // The synthetic screen in place of the display; everything else real.
    LinuxRecordingPlatform linuxPlatform;
    const RecordingPlatform real = linuxPlatform.platform();
    FakeShareableContent content({{ShareableDisplay{1, QRectF(0, 0, 1920, 1080)}}, {}, {}},
                                 {ShareableScreen{1, QStringLiteral("Synthetic"), QRectF(0, 0, 1920, 1080), 1.0}});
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

    XcbOverlayWindowSupport overlayWindows;
    AppTakePresentation presentation;
    presentation.setAnnotationFactories(
        [](const AnnotationSessionSettings& s) -> std::unique_ptr<AnnotationSession> {
            return std::make_unique<LiveAnnotationSession>(s);
        },
        {},
        [withOverlay, &overlayWindows](AnnotationSession& session) -> std::unique_ptr<AnnotationOverlay> {
            if (withOverlay)
                return std::make_unique<LiveAnnotationOverlayController>(static_cast<LiveAnnotationSession&>(session),
                                                                         overlayWindows);
            return std::make_unique<HeadlessAnnotationOverlay>();
        });
    RecordingCoordinator coordinator(store, settings, permissions, assets, platform, presentation);

    RecordingConfiguration configuration;
    configuration.source = CaptureSourceSelection::display(1, QStringLiteral("Synthetic"));
    configuration.frameRate = CaptureFrameRate::fps30;
    configuration.cameraEnabled = false;
    configuration.microphoneEnabled = false;
    configuration.systemAudioEnabled = false;
    QCoro::Task<> starting = coordinator.startRecording(configuration);
    if (!runEventsUntil([&] { return coordinator.state().is(RecordingState::Case::recording); },
                        std::chrono::seconds(60))) {
        std::fprintf(stderr, "the take did not start\n");
        return 1;
    }
    auto* session = static_cast<LiveAnnotationSession*>(coordinator.annotationSession());
    session->setPointerStyle(PointerStyle::laser);
    session->setHandControls(HandControlMode::pointer);
    for (int i = 0; i < 20; ++i) {
        const double y = 0.05 + 0.045 * i;
        session->handle(AnnotationInputEvent::begin({0.1, y}));
        for (int step = 1; step <= 10; ++step)
            session->handle(AnnotationInputEvent::drag({0.1 + 0.03 * step, y + 0.01 * std::sin(step)}));
        session->handle(AnnotationInputEvent::end());
    }
    // The pointer circles over the display, moved at the screen's rate.
    int tick = 0;
    QTimer pointer;
    pointer.setInterval(1000 / 30);
    QObject::connect(&pointer, &QTimer::timeout, [&] {
        const double angle = 0.05 * ++tick;
        session->handle(AnnotationInputEvent::move({0.5 + 0.3 * std::cos(angle), 0.5 + 0.3 * std::sin(angle)}));
    });
    pointer.start();

    const double cpuAtStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double guiAtStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double encodingAtStart = encodingCpuSeconds();
    const double xAtStart = processCpuSeconds("RENDIVO_BENCH_X_PID");
    const double compositorAtStart = processCpuSeconds("RENDIVO_BENCH_COMPOSITOR_PID");
    QElapsedTimer wall;
    wall.start();
    runEventsUntil([&] { return wall.elapsed() >= seconds * 1000LL; }, std::chrono::seconds(seconds + 10));
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuAtStart;
    const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiAtStart;
    const double encoding = encodingCpuSeconds() - encodingAtStart;
    const double x = processCpuSeconds("RENDIVO_BENCH_X_PID") - xAtStart;
    const double compositor = processCpuSeconds("RENDIVO_BENCH_COMPOSITOR_PID") - compositorAtStart;
    const double elapsed = wall.elapsed() / 1000.0;
    pointer.stop();
    const size_t marks = session->document().items.size();
    const bool overlayShown = dynamic_cast<LiveAnnotationOverlayController*>(coordinator.annotationOverlay()) != nullptr;
    QCoro::Task<> stopping = coordinator.stop();
    runEventsUntil([&] { return stopping.isReady(); }, std::chrono::seconds(120));
    std::printf("RESULT mode=%s cpu_seconds=%.3f gui_thread_cpu_seconds=%.3f encoding_cpu_seconds=%.3f "
                "x_server_cpu_seconds=%.3f compositor_cpu_seconds=%.3f wall_seconds=%.3f overlay=%d marks=%zu\n",
                withOverlay ? "overlay" : "stand-in", cpu, gui, encoding, x, compositor, elapsed, overlayShown ? 1 : 0,
                marks);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool withOverlay = argc > 1 && std::strcmp(argv[1], "--overlay") == 0;
    const bool standIn = argc > 1 && std::strcmp(argv[1], "--stand-in") == 0;
    if (!withOverlay && !standIn) {
        std::fprintf(stderr, "usage: %s --overlay | --stand-in\n", argv[0]);
        return 2;
    }
    return run(withOverlay);
}

// Source switching during a take on a real X server: one take of N seconds
// (RENDIVO_BENCH_SECONDS, default 60) at 30 fps on the display without any
// switch, then the same take switching every S seconds (RENDIVO_SWITCH_SECONDS,
// default 6) between the display and the window titled "Switch target" of
// another client. For each take it reads the segment files back (ffprobe)
// and reports the frames on the source timeline (each segment counted from
// its change's time to the next change's) per second of media time, and the
// longest stretch of that timeline without a frame, overall and at a switch.
//
// Needs DISPLAY and ffprobe. bench/source_switch.sh starts a private X
// server, the other client (`SourceSwitchBench --window`, a 1280 × 720 window
// repainted at 30 fps) and this program on two cores.

#include "capture/CaptureSources.h"
#include "recording/HeadlessTakePresentation.h"
#include "recording/LinuxRecordingPlatform.h"
#include "recording/PermissionGate.h"
#include "recording/RecordingCoordinator.h"
#include "storage/AppSettings.h"
#include "storage/AssetLibrary.h"
#include "storage/ProjectStore.h"
#include "support/AsyncTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

using namespace rendivo;

namespace {

const QString kWindowTitle = QStringLiteral("Switch target");

int secondsFromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The other client: a window whose bar moves in every frame.
class TargetWindow : public QWidget {
public:
    TargetWindow() {
        setWindowTitle(kWindowTitle);
        resize(1280, 720);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_frame;
            update();
        });
        m_timer.start(33);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(30, 60, 90));
        painter.fillRect(QRect(int(m_frame * 16 % width()), 0, 48, height()), Qt::white);
    }

private:
    QTimer m_timer;
    long m_frame = 0;
};

class GrantedPermissions : public PermissionGate {
public:
    QCoro::Task<> ensureAccess(const RecordingConfiguration&) override { co_return; }
    PermissionStatus status(PermissionKind) const override { return PermissionStatus::granted; }
};

QCoro::Task<> switchInto(RecordingCoordinator& coordinator, const CaptureSourceSelection& selectionArgument,
                         const std::shared_ptr<std::optional<bool>>& answerArgument) {
    const CaptureSourceSelection selection = selectionArgument;
    const std::shared_ptr<std::optional<bool>> answer = answerArgument;
    QCoro::Task<bool> switching = coordinator.switchSource(selection);
    *answer = co_await switching;
}

// Presentation times of the video packets of `path`, in seconds, sorted.
std::vector<double> frameTimes(const QString& path) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    probe.waitForFinished(120000);
    std::vector<double> times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        if (ok)
            times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    return times;
}

struct TakeFigures {
    double duration = 0;
    int switches = 0;
    int frames = 0;            // on the source timeline
    double longestGap = 0;     // anywhere on it
    double longestSwitchGap = 0;  // the stretch that contains a switch
};

// The frames each segment contributes to the source timeline.
TakeFigures measure(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("project.json")));
    file.open(QIODevice::ReadOnly);
    const QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray sources = project.value(QStringLiteral("sources")).toArray();
    TakeFigures figures;
    figures.duration = project.value(QStringLiteral("duration")).toDouble();
    figures.switches = std::max(0, int(sources.size()) - 1);
    std::vector<double> timeline;
    std::vector<double> switchTimes;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QJsonObject change = sources[i].toObject();
        const double from = i == 0 ? 0.0 : change.value(QStringLiteral("t")).toDouble();
        const double to =
            i + 1 < sources.size() ? sources[i + 1].toObject().value(QStringLiteral("t")).toDouble() : figures.duration;
        if (i > 0)
            switchTimes.push_back(from);
        for (double t : frameTimes(QDir(folder).filePath(change.value(QStringLiteral("file")).toString())))
            if (t >= from && t < to)
                timeline.push_back(t);
    }
    figures.frames = int(timeline.size());
    double previous = 0;
    for (double t : timeline) {
        const double gap = t - previous;
        figures.longestGap = std::max(figures.longestGap, gap);
        for (double at : switchTimes)
            if (previous <= at && at <= t)
                figures.longestSwitchGap = std::max(figures.longestSwitchGap, gap);
        previous = t;
    }
    return figures;
}

// One take of `seconds` of media time; with `switchEvery` > 0 it alternates
// between the display and the window at that interval. Answers the project
// folder, or empty when the take did not run.
QString runTake(RecordingCoordinator& coordinator, const CaptureSourceSelection& display,
                const std::optional<CaptureSourceSelection>& window, int seconds, int switchEvery) {
    RecordingConfiguration configuration;
    configuration.source = display;
    configuration.frameRate = CaptureFrameRate::fps30;
    configuration.cameraEnabled = false;
    configuration.microphoneEnabled = false;
    configuration.systemAudioEnabled = false;
    QCoro::Task<> starting = coordinator.startRecording(configuration);
    if (!test::processEventsUntil([&] { return coordinator.state().is(RecordingState::Case::recording); }, std::chrono::seconds(30)))
        return {};
    const QString folder = coordinator.package()->directory();
    auto clockNow = [&] { return coordinator.clock().lock().elapsed(hostTimeNowNs()); };

    bool onWindow = false;
    for (int next = switchEvery; switchEvery > 0 && window && next < seconds; next += switchEvery) {
        test::processEventsUntil([&] { return clockNow() >= next; }, std::chrono::seconds(seconds));
        onWindow = !onWindow;
        auto answer = std::make_shared<std::optional<bool>>();
        QCoro::Task<> switching = switchInto(coordinator, onWindow ? *window : display, answer);
        test::processEventsUntil([&] { return answer->has_value(); }, std::chrono::seconds(10));
        if (answer->value_or(false) == false)
            std::fprintf(stderr, "switch at %.1f s failed\n", clockNow());
    }
    test::processEventsUntil([&] { return clockNow() >= seconds; }, std::chrono::seconds(seconds + 10));
    QCoro::Task<> stopping = coordinator.stop();
    test::processEventsUntil([&] { return stopping.isReady(); }, std::chrono::seconds(60));
    return folder;
}

int runBenchmark() {
    const int seconds = secondsFromEnvironment("RENDIVO_BENCH_SECONDS", 60);
    const int switchEvery = secondsFromEnvironment("RENDIVO_SWITCH_SECONDS", 6);
    QTemporaryDir dir;
    QSettings settingsStore(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    AppSettings settings(settingsStore);
    ProjectStore store(dir.filePath(QStringLiteral("Projects")));
    AssetLibrary assets(dir.filePath(QStringLiteral("Assets")));
    GrantedPermissions permissions;
    HeadlessTakePresentation presentation;
    LinuxRecordingPlatform linuxPlatform;
    RecordingPlatform platform = linuxPlatform.platform();
    RecordingCoordinator coordinator(store, settings, permissions, assets, platform, presentation);

    const CaptureSources::Content content =
        CaptureSources::enumerate(platform.shareableContent, platform.screenCaptureAccess);
    if (content.displays.empty()) {
        std::fprintf(stderr, "no display to capture\n");
        return 1;
    }
    const CaptureSourceSelection display =
        CaptureSourceSelection::display(content.displays.front().id, content.displays.front().name);
    std::optional<CaptureSourceSelection> window;
    for (const WindowSource& candidate : content.windows)
        if (candidate.title == kWindowTitle)
            window = CaptureSourceSelection::window(candidate.id, candidate.title);
    if (!window) {
        std::fprintf(stderr, "no window titled \"%s\": start SourceSwitchBench --window first\n",
                     qPrintable(kWindowTitle));
        return 1;
    }

    const QString plainFolder = runTake(coordinator, display, std::nullopt, seconds, 0);
    const QString switchedFolder = runTake(coordinator, display, window, seconds, switchEvery);
    if (plainFolder.isEmpty() || switchedFolder.isEmpty()) {
        std::fprintf(stderr, "a take did not start\n");
        return 1;
    }
    const TakeFigures plain = measure(plainFolder);
    const TakeFigures switched = measure(switchedFolder);
    auto rate = [](const TakeFigures& f) { return f.duration > 0 ? f.frames / f.duration : 0.0; };
    std::printf("%-16s %9s %9s %8s %10s %12s %14s\n", "take", "duration", "switches", "frames", "frames/s",
                "longest gap", "gap at switch");
    for (const auto& [name, f] : {std::pair{"without switches", plain}, std::pair{"with switches", switched}})
        std::printf("%-16s %8.2fs %9d %8d %10.2f %11.3fs %13.3fs\n", name, f.duration, f.switches, f.frames, rate(f),
                    f.longestGap, f.longestSwitchGap);
    const double ratio = rate(plain) > 0 ? rate(switched) / rate(plain) : 0.0;
    std::printf("RESULT frames_per_second_ratio=%.4f longest_gap_at_switch=%.4f goal_ratio=0.98 goal_gap=%.4f\n", ratio,
                switched.longestSwitchGap, 1.0 / 15.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            TargetWindow window;
            window.show();
            return application.exec();
        }
    }
    return runBenchmark();
}

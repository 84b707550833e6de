// How long an export of a 10 s take takes, wall and CPU time, as "fps30",
// "p1080" and "h264" (and once as "hevc"). bench/export_vs_ffmpeg.sh runs it
// beside ffmpeg on the same take.
//
// The take is written once by the tests' fixture library into --take=DIR:
// 10 s at 30 fps, the first 6 s a 2560 × 1440 display (HEVC), then a
// 1440 × 1080 window ("screen-02.mov"); a 1280 × 720 camera drawn as a circle
// at the bottom right; a cluster of clicks for the auto zoom; 30 Hz mouse
// samples; a caption every 3 s burned in; microphone and system audio.
//
// Run pinned to two cores, in a release build:
//   taskset -c 0,1 build-rel/bench/ExportBench --take=/tmp/rendivo-export-take --out=/tmp/rendivo-export.mp4

#include "projectfixture/ProjectFixture.h"
#include "render/ExportService.h"
#include "storage/ProjectPackage.h"

#include <QGuiApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

using namespace rendivo;

namespace {

QString g_take;
QString g_out;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void writeTake(const QString& folder) {
    test::TakeLayout layout;
    layout.size = QSize(2560, 1440);
    layout.frameRate = 30;
    layout.duration = 10;
    layout.segments = {test::segmentAt("screen.mov", 0), test::segmentAt("screen-02.mov", 6)};
    layout.segments[0].end = 6;
    layout.segments[1].size = QSize(1440, 1080);
    layout.camera = true;
    layout.cameraSize = QSize(1280, 720);
    layout.microphone = test::ToneLayout{};
    layout.systemAudio = test::ToneLayout{220, -20, {}, 2};
    for (int i = 0; i < 300; ++i)
        layout.events.mouseSamples.push_back(MouseSample{i / 30.0, 0.3 + 0.001 * i, 0.4});
    for (int i = 0; i < 4; ++i) {
        ClickEvent click;
        click.t = 2.0 + 0.4 * i;
        click.x = 0.3 + 0.01 * i;
        click.y = 0.4;
        layout.events.clicks.push_back(click);
    }
    RecordingProject project = test::writeProject(folder, layout);
    CaptionTrack captions;
    for (int i = 0; i < 4; ++i)
        captions.segments.push_back(CaptionSegment{QUuid::createUuid(), 3.0 * i, 3.0 * i + 2.5,
                                                   QStringLiteral("Caption number %1").arg(i + 1)});
    project.captions = captions;
    project.edit.captions.enabled = true;
    project.edit.captions.burnIn = true;
    project.edit.zoom.autoZoomEnabled = true;
    project.edit.exportSettings.frameRate = ExportFrameRate::fps30;
    project.edit.exportSettings.resolution = ExportResolution::p1080;
    test::saveProject(folder, project);
}

void exportOnce(ExportCodec codec) {
    const ProjectPackage package(g_take);
    RecordingProject project = package.loadProject();
    project.edit.exportSettings.codec = codec;
    const RecordingEvents events = package.loadEvents();
    ExportService service;
    auto run = [](ExportService& s, const RecordingProject& p, const RecordingEvents& e, const ProjectPackage& pk,
                  const QString& out) -> QCoro::Task<bool> {
        try {
            QCoro::Task<void> running = s.exportProject(p, e, pk, out, {});
            co_await running;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "export failed: %s\n", error.what());
            co_return false;
        }
        co_return true;
    };
    if (!QCoro::waitFor(run(service, project, events, package, g_out)))
        std::abort();
}

void BM_Export(benchmark::State& state) {
    const auto codec = state.range(0) == 0 ? ExportCodec::h264 : ExportCodec::hevc;
    double cpu = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        exportOnce(codec);
        cpu += cpuSeconds() - before;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.SetLabel(codec == ExportCodec::h264 ? "h264" : "hevc");
}
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Captions are drawn with Qt's fonts, which want a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_take = QDir::temp().filePath(QStringLiteral("rendivo-export-take"));
    g_out = QDir::temp().filePath(QStringLiteral("rendivo-export.mp4"));
    for (const QString& a : app.arguments()) {
        if (a.startsWith(QLatin1String("--take=")))
            g_take = a.mid(7);
        else if (a.startsWith(QLatin1String("--out=")))
            g_out = a.mid(6);
    }
    if (!QFileInfo::exists(ProjectPackage(g_take).projectFilePath()))
        writeTake(g_take);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

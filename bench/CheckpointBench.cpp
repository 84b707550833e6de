// A running take's checkpoint against the project store's save of the same
// record: a 60-minute take with 500 chapters, 500 zoom markers, 200 retake
// markers and 100 source changes. The checkpoint runs on the GUI thread, so
// its median should stay well below a frame (16 ms) and close to the save.
#include "recording/TakeCheckpoint.h"
#include "storage/ProjectStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace rendivo;

namespace {

// The take a checkpoint sees: the project record, plus the screen segments and source changes that
// are kept apart from it.
struct LongTake {
    RecordingProject project;
    std::vector<ScreenSegment> segments;
    std::vector<CaptureSourceChange> sources;
};

// Spreads each marker kind evenly over the 3600 s take. Chapters fall every 7.2 s (3600 / 500),
// zoom markers 1 s after each chapter, and retakes every 18 s from 2 s on.
LongTake longTake() {
    LongTake take;
    RecordingProject& p = take.project;
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("Recording 2026-03-05 at 14.07.09");
    p.createdAt = QDateTime::currentDateTimeUtc();
    p.modifiedAt = p.createdAt;
    p.status = RecordingProject::Status::recording;
    p.source.title = QStringLiteral("Main");
    p.source.pixelWidth = 3840;
    p.source.pixelHeight = 2160;
    p.source.frameRate = 60;
    const double duration = 3600;
    for (int i = 0; i < 500; ++i)
        p.chapters.push_back(Chapter{QUuid::createUuid(), i * duration / 500, QStringLiteral("Chapter %1").arg(i + 1)});
    for (int i = 0; i < 500; ++i)
        p.zoomMarkers.push_back(ZoomMarker{QUuid::createUuid(), i * duration / 500 + 1, NormalizedPoint{0.4, 0.6},
                                           std::nullopt, std::nullopt});
    for (int i = 0; i < 200; ++i) {
        RetakeMarker marker;
        marker.time = i * duration / 200 + 2;
        // Each retake's section starts one second before the marker, so the first one spans 1 s to
        // 2 s.
        marker.sectionStart = marker.time - 1;
        p.retakes.push_back(marker);
    }
    // A source change every 36 s, each paired with a screen segment numbered from 1 whose file
    // name matches the change's file.
    for (int i = 0; i < 100; ++i) {
        CaptureSourceChange change;
        change.t = i * duration / 100;
        change.windowTitle = QStringLiteral("Window %1").arg(i);
        change.pixelWidth = 1920;
        change.pixelHeight = 1080;
        change.file = ScreenSegment::fileName(i + 1);
        take.sources.push_back(change);
        ScreenSegment segment;
        segment.index = i + 1;
        segment.change = change;
        take.segments.push_back(std::move(segment));
    }
    return take;
}

// Times one full checkpoint per iteration: building the record from the take and writing it into
// the package.
void BM_Checkpoint(benchmark::State& state) {
    QTemporaryDir dir;
    const ProjectPackage package(dir.filePath(QStringLiteral("Take")));
    // Creates the package folder once, before the loop, because every write in the loop goes into
    // it.
    QDir().mkpath(package.directory());
    const LongTake take = longTake();
    const ProjectFileWriter writer = defaultProjectFileWriter();
    const TakeCheckpoint::Tracks tracks{true, true, true, true};
    for (auto _ : state) {
        const RecordingProject record = TakeCheckpoint::record(
            take.project, TakeCheckpoint::trackList(take.segments, tracks), take.sources, 1800.5, HandControlMode::off);
        TakeCheckpoint::write(record, package, writer);
    }
}
// Fifteen repetitions, with only their aggregates reported, so the median can be set against the
// 16 ms frame.
BENCHMARK(BM_Checkpoint)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// Gives the project the same track list and sources that the checkpoint's record gets. It creates
// the package once outside the loop, so only save is timed.
void BM_ProjectStoreSave(benchmark::State& state) {
    QTemporaryDir dir;
    ProjectStore store(dir.filePath(QStringLiteral("Projects")));
    const LongTake take = longTake();
    RecordingProject project = take.project;
    project.media = TakeCheckpoint::trackList(take.segments, {true, true, true, true});
    project.sources = take.sources;
    const ProjectPackage package = store.createProject(project);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.save(project, package));
}
BENCHMARK(BM_ProjectStoreSave)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

// The core application stays alive through every benchmark.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// Time to scan a library of 1,000 projects (list the folder, read, decode and
// repair every "project.json"), the work of the start-up reload.
#include "model/Json.h"
#include "platform/FakeTrackTimingReader.h"
#include "storage/ProjectStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace rendivo;

namespace {

QString makeLibrary(QTemporaryDir& dir, int count) {
    const QString projects = dir.filePath("Projects");
    for (int i = 0; i < count; ++i) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Lesson %1").arg(i);
        project.createdAt = QDateTime::currentDateTimeUtc().addSecs(-i);
        project.modifiedAt = project.createdAt;
        project.duration = 300;
        project.source.title = "Screen";
        project.source.pixelWidth = 1920;
        project.source.pixelHeight = 1080;
        project.source.frameRate = 60;
        project.media.screen = "screen.mov";
        for (int c = 0; c < 10; ++c)
            project.chapters.push_back(Chapter{QUuid::createUuid(), c * 25.0, QStringLiteral("Chapter %1").arg(c)});
        const QString folder = projects + "/" + project.name;
        QDir().mkpath(folder);
        defaultProjectFileWriter()(folder + "/project.json", json::encodeDocument(project));
    }
    return projects;
}

void BM_ScanLibrary(benchmark::State& state) {
    QTemporaryDir dir;
    const QString projects = makeLibrary(dir, int(state.range(0)));
    FakeTrackTimingReader timing;
    const ProjectFileWriter writer = defaultProjectFileWriter();
    for (auto _ : state) {
        auto result = ProjectStore::scanProjects(projects, std::nullopt, timing, writer);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanLibrary)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// Time to scan a library of 1,000 projects (list the folder, read, decode and
// repair every "project.json"), the work of the start-up reload.
#include "BenchLibrary.h"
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
    bench::writeLibrary(projects, count);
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

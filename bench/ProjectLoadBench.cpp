// Loading "events.json", "annotations.json" and "project.json" of valid and
// of hostile content (nested lists, long runs of zeros or empty objects):
// the time to load a file at half its size limit, that time against a valid
// file of the same size ("vs_valid"), and the peak memory growth of one load
// of a file at the full limit, measured alone in a forked child, as a
// multiple of the file's size ("peak_x").
//
// "qtTree" rows read the same files through a whole Qt JSON tree, the way
// the loaders read before they walked documents in place; they run on a
// sixteenth of the limit, since the tree of a file at the limit does not fit
// in memory.
#include "model/Json.h"
#include "model/LiveAnnotationDocument.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "storage/ProjectPackage.h"

#include "../tests/support/LoaderFiles.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

using namespace rendivo;
using test::ListContent;
using test::LoaderFile;

namespace {

std::int64_t limitOf(LoaderFile file) {
    return file == LoaderFile::project ? ProjectPackage::kProjectFileLimit : ProjectPackage::kSidecarLimit;
}

// What each loader kept, so that the work cannot be optimised away.
std::int64_t loadOnce(const ProjectPackage& package, LoaderFile file) {
    switch (file) {
    case LoaderFile::events:
        return std::int64_t(package.loadEvents().mouseSamples.size());
    case LoaderFile::annotations: {
        const auto document = package.loadAnnotations();
        return document ? std::int64_t(document->items.size()) : -1;
    }
    case LoaderFile::project:
        try {
            return std::int64_t(package.loadProject().retakes.size());
        } catch (const std::exception&) {
            return -1;
        }
    }
    return 0;
}

// The earlier way: the whole Qt tree, then the records from it.
std::int64_t loadThroughQtTree(const QString& path, LoaderFile file) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QJsonValue root = QJsonDocument::fromJson(in.readAll()).object();
    try {
        switch (file) {
        case LoaderFile::events:
            return std::int64_t(RecordingEvents::fromJson(root).mouseSamples.size());
        case LoaderFile::annotations:
            return std::int64_t(LiveAnnotationDocument::fromJson(root).items.size());
        case LoaderFile::project:
            return std::int64_t(RecordingProject::fromJson(root).retakes.size());
        }
    } catch (const Error&) {
        return -1;
    }
    return 0;
}

double peakMultiple(LoaderFile file, ListContent content, std::int64_t size, bool qtTree) {
    QTemporaryDir dir;
    if (test::writeLoaderFile(dir.path(), file, content, size) < 0)
        return -1;
    const ProjectPackage package(dir.path());
    const QString path = dir.filePath(test::loaderFileName(file));
    const test::ChildLoad child = test::loadInChild([&] {
        return std::pair<std::int64_t, std::int64_t>{0, qtTree ? loadThroughQtTree(path, file) : loadOnce(package, file)};
    });
    return child.finished ? double(child.peakGrowthBytes) / double(size) : -1;
}

std::map<std::pair<LoaderFile, bool>, double>& validSecondsPerLoad() {
    static std::map<std::pair<LoaderFile, bool>, double> seconds;
    return seconds;
}

void BM_Load(benchmark::State& state, LoaderFile file, ListContent content, bool qtTree) {
    const std::int64_t size = qtTree ? limitOf(file) / 16 : limitOf(file) / 2;
    const double peak = peakMultiple(file, content, qtTree ? size : limitOf(file), qtTree);

    QTemporaryDir dir;
    const std::int64_t elements = test::writeLoaderFile(dir.path(), file, content, size);
    const ProjectPackage package(dir.path());
    const QString path = dir.filePath(test::loaderFileName(file));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::int64_t kept = qtTree ? loadThroughQtTree(path, file) : loadOnce(package, file);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(kept);
    }
    const double perLoad = seconds / double(state.iterations());
    if (content == ListContent::valid)
        validSecondsPerLoad()[{file, qtTree}] = perLoad;
    else if (const auto valid = validSecondsPerLoad().find({file, qtTree}); valid != validSecondsPerLoad().end())
        state.counters["vs_valid"] = perLoad / valid->second;
    state.counters["peak_x"] = peak;
    state.counters["elements"] = double(elements);
    state.SetBytesProcessed(state.iterations() * size);
}

#define LOAD_CASES(file, tree, prefix)                                                                              \
    BENCHMARK_CAPTURE(BM_Load, prefix##Valid, file, ListContent::valid, tree)->Unit(benchmark::kMillisecond)->Iterations(2); \
    BENCHMARK_CAPTURE(BM_Load, prefix##NestedLists, file, ListContent::nestedLists, tree)                           \
        ->Unit(benchmark::kMillisecond)                                                                             \
        ->Iterations(2);                                                                                            \
    BENCHMARK_CAPTURE(BM_Load, prefix##Zeros, file, ListContent::zeros, tree)->Unit(benchmark::kMillisecond)->Iterations(2); \
    BENCHMARK_CAPTURE(BM_Load, prefix##EmptyObjects, file, ListContent::emptyObjects, tree)                         \
        ->Unit(benchmark::kMillisecond)                                                                             \
        ->Iterations(2)

LOAD_CASES(LoaderFile::events, false, events);
LOAD_CASES(LoaderFile::annotations, false, annotations);
LOAD_CASES(LoaderFile::project, false, project);
LOAD_CASES(LoaderFile::events, true, qtTreeEvents);
LOAD_CASES(LoaderFile::annotations, true, qtTreeAnnotations);
LOAD_CASES(LoaderFile::project, true, qtTreeProject);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

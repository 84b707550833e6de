// Loading "events.json" and "project.json" of hostile layouts at their size
// limits, against a valid file of the same size: the CPU time of one load
// ("cpu_s"), that time as a multiple of the valid file's ("vs_valid"), and
// how many records the load kept ("kept"). The valid file is the one the
// application writes (indented); a compact valid file of records as short as
// the bad elements is measured beside it.
//
// The layouts are the ones that used to cost far more than their size:
// different bad elements alternating in a long list, objects of millions of
// keys, and keys written with escapes. RENDIVO_BENCH_SIZE_DIVISOR (say 4)
// runs every file at that fraction of its limit.
//
// "DenseLoad" rows read valid files of dense small elements ("{}"
// suggestions, retakes and clears, scene changes of one key, marks of one
// point) at 16 MiB and at their limits, each load alone in a forked child:
// how many elements it kept ("kept" against "elements" written; -1 when the
// file was refused with an error: the project's, or the sidecar's refusal in
// the error log; 0 when a sidecar read as empty without one), its CPU time, and its peak resident growth as a
// multiple of the file's size ("peak_x") and of the file kind's limit
// ("peak_vs_limit").
#include "model/ErrorLog.h"
#include "model/LiveAnnotationDocument.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "storage/ProjectPackage.h"

#include "../tests/support/LoaderFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>

using namespace rendivo;

namespace {

enum class Layout { valid, validCompact, alternatingBad, manyKeys, escapedKeys };

std::int64_t sizeFor(test::LoaderFile file) {
    const std::int64_t limit =
        file == test::LoaderFile::project ? ProjectPackage::kProjectFileLimit : ProjectPackage::kSidecarLimit;
    const char* divisor = std::getenv("RENDIVO_BENCH_SIZE_DIVISOR");
    const std::int64_t by = divisor ? std::max(1, std::atoi(divisor)) : 1;
    return limit / by;
}

// Writes `head`, then `unit(i)` for i = 0, 1, … while it fits, then `tail`,
// padded with spaces to exactly `size` bytes.
bool writeGenerated(const QString& path, std::int64_t size, const QByteArray& head,
                    const std::function<QByteArray(std::int64_t)>& unit, const QByteArray& tail) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    std::int64_t written = head.size();
    chunk += head;
    for (std::int64_t i = 0;; ++i) {
        const QByteArray next = unit(i);
        if (written + next.size() + tail.size() > size)
            break;
        chunk += next;
        written += next.size();
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    chunk += tail;
    out.write(chunk);
    out.write(QByteArray(qsizetype(size - out.pos()), ' '));
    return out.size() == size;
}

QByteArray numbered(const char* pattern, std::int64_t i) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, static_cast<long long>(i));
    return text;
}

// Members of distinct keys, each with a small value, then a comma.
QByteArray keyMember(Layout layout, std::int64_t i) {
    return numbered(layout == Layout::escapedKeys ? "\"\\u006b%09lld\":0," : "\"k%09lld\":0,", i);
}

bool writeFile(const QString& folder, test::LoaderFile file, Layout layout, std::int64_t size) {
    const QString path = folder + '/' + test::loaderFileName(file);
    const auto [head, tail] = test::listFrame(file);
    switch (layout) {
    case Layout::valid:
        return test::writeLoaderFile(folder, file, test::ListContent::valid, size) >= 0;
    case Layout::validCompact: {
        // Short records without spaces, as small as the bad elements below.
        const QByteArray element = file == test::LoaderFile::events ? QByteArray(R"({"t":1,"x":0,"y":0})")
                                                                    : QByteArray(R"({"time":1,"kind":"mistake"})");
        return test::writeListFile(path, size, head, element, tail) >= 0;
    }
    case Layout::alternatingBad: {
        // Three different bad elements in turn (a missing key, a text for a
        // number, a list for a number), then one valid element. The
        // project's are chapters, whose keys are required.
        const QByteArray valid = test::listElement(file, test::ListContent::valid);
        if (file == test::LoaderFile::events)
            return writeGenerated(
                path, size, head,
                [](std::int64_t) { return QByteArray(R"({"t":1,"x":0},{"t":"1","x":0,"y":0},{"t":1,"x":0,"y":[]},)"); },
                valid + tail);
        const QByteArray objectHead = head.left(head.lastIndexOf(R"("retakes")"));
        return writeGenerated(
            path, size, objectHead + R"("chapters":[)",
            [](std::int64_t) {
                return QByteArray(R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","time":1},)"
                                  R"({"time":"a","title":"b"},{"id":1,"time":1,"title":"c"},)");
            },
            R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","time":1,"title":"c"}],"retakes":[)" + valid + tail);
    }
    case Layout::manyKeys:
    case Layout::escapedKeys: {
        // The keys come before the lists the record asks for, so every
        // lookup of the old reader walked all of them.
        const QByteArray objectHead = head.left(head.lastIndexOf('"', head.lastIndexOf('"') - 1));
        const QByteArray listHead = head.mid(objectHead.size());
        const QByteArray valid = test::listElement(file, test::ListContent::valid);
        return writeGenerated(path, size, objectHead, [&](std::int64_t i) { return keyMember(layout, i); },
                              listHead + valid + tail);
    }
    }
    return false;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::int64_t keptBy(const ProjectPackage& package, test::LoaderFile file) {
    if (file == test::LoaderFile::events)
        return std::int64_t(package.loadEvents().mouseSamples.size());
    try {
        return std::int64_t(package.loadProject().retakes.size());
    } catch (const std::exception&) {
        return -1;
    }
}

std::map<test::LoaderFile, double>& validCpuSeconds() {
    static std::map<test::LoaderFile, double> seconds;
    return seconds;
}

void BM_HostileLoad(benchmark::State& state, test::LoaderFile file, Layout layout) {
    const std::int64_t size = sizeFor(file);
    QTemporaryDir dir;
    if (!writeFile(dir.path(), file, layout, size)) {
        state.SkipWithError("could not write the file");
        return;
    }
    const ProjectPackage package(dir.path());
    double seconds = 0;
    std::int64_t kept = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        kept = keptBy(package, file);
        seconds += threadCpuSeconds() - start;
        benchmark::DoNotOptimize(kept);
    }
    const double perLoad = seconds / double(state.iterations());
    if (layout == Layout::valid)
        validCpuSeconds()[file] = perLoad;
    else if (const auto valid = validCpuSeconds().find(file); valid != validCpuSeconds().end())
        state.counters["vs_valid"] = perLoad / valid->second;
    state.counters["cpu_s"] = perLoad;
    state.counters["kept"] = double(kept);
    state.counters["MiB"] = double(size) / double(1 << 20);
}

void registerLoads() {
    for (const auto file : {test::LoaderFile::events, test::LoaderFile::project}) {
        const char* fileName = file == test::LoaderFile::events ? "events" : "project";
        const std::pair<Layout, const char*> layouts[] = {{Layout::valid, "Valid"},
                                                          {Layout::validCompact, "ValidCompact"},
                                                          {Layout::alternatingBad, "AlternatingBad"},
                                                          {Layout::manyKeys, "ManyKeys"},
                                                          {Layout::escapedKeys, "EscapedKeys"}};
        for (const auto& [layout, name] : layouts)
            benchmark::RegisterBenchmark((std::string("HostileLoad/") + fileName + name).c_str(),
                                         [file, layout](benchmark::State& state) { BM_HostileLoad(state, file, layout); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
}

struct DenseFile {
    const char* name;
    test::LoaderFile file;
    QByteArray head;
    QByteArray element;
};

const QByteArray kProjectHead = R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Demo",)"
                                R"("createdAt":"2025-03-01T09:30:00Z","source":{"kind":"display","title":"Screen",)"
                                R"("pixelWidth":1920,"pixelHeight":1080,"frameRate":60},)";

const DenseFile kDenseFiles[] = {
    {"projectEmptySuggestions", test::LoaderFile::project, kProjectHead + R"("suggestions":[)", "{}"},
    {"projectEmptyRetakes", test::LoaderFile::project, kProjectHead + R"("retakes":[)", "{}"},
    {"projectSmallRetakes", test::LoaderFile::project, kProjectHead + R"("retakes":[)", R"({"time":1})"},
    {"eventsSceneChanges", test::LoaderFile::events, R"({"sceneChanges":[)", R"({"t":0})"},
    {"annotationsClears", test::LoaderFile::annotations, R"({"formatVersion":1,"clears":[)", "{}"},
    {"annotationsOnePointMarks", test::LoaderFile::annotations, R"({"formatVersion":1,"items":[)",
     R"({"points":[{"x":0,"y":0}]})"},
};

bool sidecarRefusalRecorded() {
    for (const ErrorLog::Entry& entry : ErrorLog::shared().entries())
        if (entry.code == "sidecar-too-large")
            return true;
    return false;
}

// Every element of the dense lists the load kept, -1 when it refused the
// file with an error, 0 when a sidecar read as empty without one.
std::int64_t denseKept(const ProjectPackage& package, test::LoaderFile file) {
    switch (file) {
    case test::LoaderFile::project:
        try {
            const RecordingProject project = package.loadProject();
            return std::int64_t(project.suggestions.size() + project.retakes.size());
        } catch (const std::exception&) {
            return -1;
        }
    case test::LoaderFile::events: {
        const RecordingEvents events = package.loadEvents();
        if (events.sceneChanges.empty())
            return sidecarRefusalRecorded() ? -1 : 0;
        return std::int64_t(events.sceneChanges.size());
    }
    case test::LoaderFile::annotations: {
        const auto document = package.loadAnnotations();
        if (!document)
            return sidecarRefusalRecorded() ? -1 : 0;
        return std::int64_t(document->clears.size() + document->items.size());
    }
    }
    return -1;
}

void BM_DenseLoad(benchmark::State& state, const DenseFile& dense, std::int64_t size) {
    const std::int64_t limit =
        dense.file == test::LoaderFile::project ? ProjectPackage::kProjectFileLimit : ProjectPackage::kSidecarLimit;
    QTemporaryDir dir;
    const std::int64_t elements =
        test::writeListFile(dir.filePath(test::loaderFileName(dense.file)), size, dense.head, dense.element, "]}");
    if (elements < 0) {
        state.SkipWithError("could not write the file");
        return;
    }
    const ProjectPackage package(dir.path());
    test::ChildLoad child;
    for (auto _ : state) {
        child = test::loadInChild([&] {
            const double start = threadCpuSeconds();
            const std::int64_t kept = denseKept(package, dense.file);
            return std::pair<std::int64_t, std::int64_t>{kept, std::int64_t((threadCpuSeconds() - start) * 1e6)};
        });
    }
    if (!child.finished) {
        state.SkipWithError("the load's process ended without a result");
        return;
    }
    state.counters["elements"] = double(elements);
    state.counters["kept"] = double(child.outcome);
    state.counters["cpu_s"] = double(child.count) / 1e6;
    state.counters["peak_x"] = double(child.peakGrowthBytes) / double(size);
    state.counters["peak_vs_limit"] = double(child.peakGrowthBytes) / double(limit);
    state.counters["MiB"] = double(size) / double(1 << 20);
}

void registerDenseLoads() {
    for (const DenseFile& dense : kDenseFiles) {
        const std::int64_t limit =
            dense.file == test::LoaderFile::project ? ProjectPackage::kProjectFileLimit : ProjectPackage::kSidecarLimit;
        for (const std::int64_t size : {std::int64_t(16) << 20, sizeFor(dense.file)}) {
            const std::string label = size == limit ? "Limit" : std::to_string(size >> 20) + "MiB";
            benchmark::RegisterBenchmark((std::string("DenseLoad/") + dense.name + "/" + label).c_str(),
                                         [&dense, size](benchmark::State& state) { BM_DenseLoad(state, dense, size); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerLoads();
    registerDenseLoads();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

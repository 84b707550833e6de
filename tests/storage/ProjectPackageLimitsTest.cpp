// Loaders on large files: valid content reads whole, hostile content (long
// runs of dropped elements, nested lists, elements that decode from almost
// no text) gives the documented outcome, nothing escapes, and the peak
// memory growth stays below four times the file's size. Each load runs in a
// forked child so that its peak resident size (VmHWM) is its own.

#include "model/ErrorLog.h"
#include "model/RendivoError.h"
#include "storage/ProjectPackage.h"
#include "support/LoaderFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace rendivo;
using test::ListContent;
using test::LoaderFile;

// Under the address sanitiser freed memory is held back in a quarantine of
// up to 256 MiB, which would count as the loader's peak; this binary
// measures memory, so it keeps none.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"; }

namespace {

// The files are generated at 32 MiB, an eighth of the sidecar limit and
// half the project limit: a file at the full limit takes minutes under the
// address sanitiser, and a smaller one measures more of what the process
// costs whatever the file (about 11 MiB of the sanitiser's and the
// toolkit's first-use bookkeeping, which put a 16 MiB file of "{}" retakes
// right at the limit) than of the loader. The benchmark
// (bench/ProjectLoadBench.cpp) measures the same files at the limits.
constexpr std::int64_t kFileSize = 32 << 20;

// `refused`: a sidecar read as empty or absent with its refusal for size in
// the error log.
enum Outcome : std::int64_t { decoded, empty, absent, corrupted, refused };

bool refusalRecorded() {
    for (const ErrorLog::Entry& entry : ErrorLog::shared().entries())
        if (entry.code == "sidecar-too-large")
            return true;
    return false;
}

struct LimitCase {
    const char* name;
    LoaderFile file;
    ListContent content;
    Outcome expected;
    bool keepsEveryElement;
};

std::pair<std::int64_t, std::int64_t> load(const ProjectPackage& package, LoaderFile file) {
    switch (file) {
    case LoaderFile::events: {
        // The generated file sets the flag, so an empty record shows a refused file.
        const RecordingEvents events = package.loadEvents();
        return {events.keyboardCaptureEnabled ? decoded : refusalRecorded() ? refused : empty,
                std::int64_t(events.mouseSamples.size())};
    }
    case LoaderFile::annotations: {
        const auto document = package.loadAnnotations();
        return {document ? decoded : refusalRecorded() ? refused : absent,
                document ? std::int64_t(document->items.size()) : 0};
    }
    case LoaderFile::project:
        try {
            return {decoded, std::int64_t(package.loadProject().retakes.size())};
        } catch (const RendivoError& error) {
            return {error.code() == "project-corrupted" ? corrupted : decoded, 0};
        }
    }
    return {};
}

class LoadersOnLargeFiles : public ::testing::TestWithParam<LimitCase> {
protected:
    test::TempDir dir;
    ProjectPackage package{dir.path()};
};

TEST_P(LoadersOnLargeFiles, GiveTheDocumentedOutcomeWithinFourTimesTheFileSize) {
    const LimitCase& c = GetParam();
    const std::int64_t size = kFileSize;
    const std::int64_t written = test::writeLoaderFile(dir.path(), c.file, c.content, size);
    ASSERT_GT(written, 0);

    const test::ChildLoad result = test::loadInChild([&] { return load(package, c.file); });
    ASSERT_TRUE(result.finished) << "the loader's process ended without a result";
    EXPECT_EQ(result.outcome, c.expected);
    EXPECT_EQ(result.count, c.keepsEveryElement ? written : 0);
    EXPECT_LT(result.peakGrowthBytes, 4 * size);
    std::printf("[ figures  ] %s: %lld bytes, %lld elements, peak growth %.2f x the file\n", c.name,
                static_cast<long long>(size), static_cast<long long>(written), double(result.peakGrowthBytes) / double(size));
}

// Mouse samples need every key, so runs of bad ones are dropped. Every key
// of an annotation item and of a retake has a default, so "{}" decodes:
// millions of them would hold many times the file in memory, and the file
// is refused as too large, the annotations with their refusal in the error
// log. Short records without spaces (a retake of 27 characters is a record
// of 48 bytes) are read whole.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadersOnLargeFiles,
    ::testing::Values(LimitCase{"eventsValid", LoaderFile::events, ListContent::valid, decoded, true},
                      LimitCase{"eventsNestedLists", LoaderFile::events, ListContent::nestedLists, decoded, false},
                      LimitCase{"eventsZeros", LoaderFile::events, ListContent::zeros, decoded, false},
                      LimitCase{"eventsEmptyObjects", LoaderFile::events, ListContent::emptyObjects, decoded, false},
                      LimitCase{"annotationsValid", LoaderFile::annotations, ListContent::valid, decoded, true},
                      LimitCase{"annotationsNestedLists", LoaderFile::annotations, ListContent::nestedLists, decoded, false},
                      LimitCase{"annotationsZeros", LoaderFile::annotations, ListContent::zeros, decoded, false},
                      LimitCase{"annotationsEmptyObjects", LoaderFile::annotations, ListContent::emptyObjects, refused, false},
                      LimitCase{"projectValid", LoaderFile::project, ListContent::valid, decoded, true},
                      LimitCase{"projectCompact", LoaderFile::project, ListContent::compact, decoded, true},
                      LimitCase{"projectNestedLists", LoaderFile::project, ListContent::nestedLists, decoded, false},
                      LimitCase{"projectZeros", LoaderFile::project, ListContent::zeros, decoded, false},
                      LimitCase{"projectEmptyObjects", LoaderFile::project, ListContent::emptyObjects, corrupted, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A document that is nested lists through and through is no record: the
// project is reported unreadable, the sidecars give their empty outcomes.
TEST(LoadersOnNestedDocuments, GiveTheDocumentedOutcome) {
    test::TempDir dir;
    const ProjectPackage package(dir.path());
    const std::int64_t size = kFileSize;
    for (const LoaderFile file : {LoaderFile::events, LoaderFile::annotations, LoaderFile::project})
        ASSERT_GT(test::writeListFile(dir.filePath(test::loaderFileName(file)), size, "[",
                                      test::listElement(file, ListContent::nestedLists), "]"),
                  0);
    const test::ChildLoad result = test::loadInChild([&] {
        const bool refused = load(package, LoaderFile::project).first == corrupted &&
                             load(package, LoaderFile::events).first == empty &&
                             load(package, LoaderFile::annotations).first == absent;
        return std::pair<std::int64_t, std::int64_t>{refused, 0};
    });
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.outcome, 1);
    EXPECT_LT(result.peakGrowthBytes, 4 * size);
}

}  // namespace

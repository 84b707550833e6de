// Valid files of dense small elements, each a whole record decoded from a
// few bytes of text ("{}" where every key has a default, a retake of one
// key, a mark of one point): read whole while their records fit the read's
// budget, refused as too large (never read as empty lists) past it, and what
// a read keeps never passes that budget, measured at the allocator. The file
// limit is lowered so that the files stay small; the benchmark
// (bench/HostileJsonLoadBench.cpp) reads the same files at the real limits.

#include "model/Json.h"
#include "model/JsonStream.h"
#include "model/LiveAnnotationDocument.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitiser's count of the bytes its allocator has handed out
// and not yet taken back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace rendivo;

// Named: the folder's tests are compiled together.
namespace dense_lists {

// What the process holds from the allocator now, in bytes.
std::int64_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return std::int64_t(__sanitizer_get_current_allocated_bytes());
#else
    return std::int64_t(mallinfo2().uordblks);
#endif
}

constexpr std::int64_t kLimit = 64 << 10;
// What the rest of a record (a project's name, its source) takes beside its
// dense list.
constexpr std::int64_t kRecordSlackBytes = 2 << 10;

struct Read {
    std::int64_t kept = 0;       // elements of the dense list
    std::int64_t heldBytes = 0;  // what the decoded record holds
};

template <class Record, class Count>
Read readAs(const QByteArray& text, Count count) {
    const std::int64_t before = allocatedBytes();
    const Record record = json::decodeDocument<Record>(text, kLimit);
    return {count(record), allocatedBytes() - before};
}

Read readProject(const QByteArray& text) {
    return readAs<RecordingProject>(
        text, [](const RecordingProject& p) { return std::int64_t(p.suggestions.size() + p.retakes.size()); });
}

Read readEvents(const QByteArray& text) {
    return readAs<RecordingEvents>(text, [](const RecordingEvents& e) { return std::int64_t(e.sceneChanges.size()); });
}

Read readAnnotations(const QByteArray& text) {
    return readAs<LiveAnnotationDocument>(
        text, [](const LiveAnnotationDocument& d) { return std::int64_t(d.items.size() + d.clears.size()); });
}

struct DenseCase {
    std::string_view name;
    QByteArray head;  // the document up to its dense list
    QByteArray element;
    Read (*read)(const QByteArray& text);
};

const QByteArray kProjectHead = R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Demo",)"
                                R"("createdAt":"2025-03-01T09:30:00Z","source":{"kind":"display","title":"Screen",)"
                                R"("pixelWidth":1920,"pixelHeight":1080,"frameRate":60},)";

const DenseCase kCases[] = {
    {"projectEmptySuggestions", kProjectHead + R"("suggestions":[)", "{}", readProject},
    {"projectEmptyRetakes", kProjectHead + R"("retakes":[)", "{}", readProject},
    {"projectSmallRetakes", kProjectHead + R"("retakes":[)", R"({"time":1})", readProject},
    {"eventsSceneChanges", R"({"sceneChanges":[)", R"({"t":0})", readEvents},
    {"annotationsClears", R"({"formatVersion":1,"clears":[)", "{}", readAnnotations},
    {"annotationsOnePointMarks", R"({"formatVersion":1,"items":[)", R"({"points":[{"x":0,"y":0}]})", readAnnotations},
};

QByteArray denseFile(const DenseCase& c, std::int64_t elements) {
    QByteArray text = c.head;
    text.reserve(c.head.size() + elements * (c.element.size() + 1) + 2);
    for (std::int64_t i = 0; i < elements; ++i) {
        if (i > 0)
            text += ',';
        text += c.element;
    }
    return text + "]}";
}

// How many elements make a file of about `bytes`.
std::int64_t elementsFor(const DenseCase& c, std::int64_t bytes) {
    return (bytes - c.head.size()) / (c.element.size() + 1);
}

bool isRefused(const DenseCase& c, std::int64_t elements) {
    try {
        c.read(denseFile(c, elements));
        return false;
    } catch (const json::DocumentTooLarge&) {
        return true;
    }
}

class DenseValidFiles : public ::testing::TestWithParam<DenseCase> {};

TEST_P(DenseValidFiles, ReadWholeWellBelowTheLimit) {
    const DenseCase& c = GetParam();
    const std::int64_t elements = elementsFor(c, kLimit / 32);
    EXPECT_EQ(c.read(denseFile(c, elements)).kept, elements);
}

TEST_P(DenseValidFiles, AreRefusedAtTheLimitInsteadOfReadEmpty) {
    const DenseCase& c = GetParam();
    const QByteArray text = denseFile(c, elementsFor(c, kLimit));
    try {
        const Read read = c.read(text);
        ADD_FAILURE() << "read " << read.kept << " elements";
    } catch (const json::DocumentTooLarge& error) {
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("holds more records")))
            << error.errorDescription().toStdString();
    }
}

// The largest file of each kind that reads is the one whose records come
// closest to the budget: there, what the record holds on the allocator's
// side stays within it, its elements' own blocks (a mark's points) counted.
TEST_P(DenseValidFiles, KeepNoMoreThanTheBudgetAtTheLargestFileRead) {
    const DenseCase& c = GetParam();
    std::int64_t read = elementsFor(c, kLimit / 32);
    std::int64_t refused = elementsFor(c, kLimit);
    ASSERT_FALSE(isRefused(c, read));
    ASSERT_TRUE(isRefused(c, refused));
    while (refused - read > 1) {
        const std::int64_t middle = read + (refused - read) / 2;
        (isRefused(c, middle) ? refused : read) = middle;
    }
    const QByteArray text = denseFile(c, read);
    const Read largest = c.read(text);
    EXPECT_EQ(largest.kept, read);
    const std::int64_t budget = json::StreamedDocument::budgetFor(text.size(), kLimit);
    EXPECT_LE(largest.heldBytes, budget + kRecordSlackBytes) << read << " elements in " << text.size() << " bytes";
    std::printf("[ figures  ] %s: %lld elements in %lld bytes (%.3f of the limit), %.1f bytes held each, %.3f of the "
                "budget\n",
                std::string(c.name).c_str(), static_cast<long long>(read), static_cast<long long>(text.size()),
                double(text.size()) / double(kLimit), double(largest.heldBytes) / double(read),
                double(largest.heldBytes) / double(budget));
}

INSTANTIATE_TEST_SUITE_P(Files, DenseValidFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace dense_lists

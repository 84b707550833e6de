/*
 * Tests ProjectPackage, which reads and writes one project folder: loadProject decodes and repairs
 * project.json or throws a RendivoError, while the events and annotations sidecars read as empty
 * or absent when refused. Each fixture makes a fresh test::TempDir, writes files into it by hand
 * and loads them through a ProjectPackage on that path. PackageLogCapture swaps in a Qt message
 * handler for its lifetime, so a test can check what the loader logged. ErrorLog::shared()
 * outlives each test, so tests that count its entries clear it first. Parameterised suites cover
 * size limits, file layouts, dense lists, reads that run out of memory, and media-name rules.
 */
#include "AllocationLimit.h"
#include "model/ErrorLog.h"
#include "model/Json.h"
#include "model/MediaName.h"
#include "model/RendivoError.h"
#include "storage/ProjectPackage.h"
#include "support/LoaderFiles.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <mutex>
#include <string_view>

using namespace rendivo;

namespace {

// Collects the log lines written while it lives.
class PackageLogCapture {
public:
    // Clears whatever an earlier capture left, because the lines live in a function-local static
    // shared by every instance, not in the object.
    PackageLogCapture() {
        s_lines().clear();
        // The lambda captures nothing, which lets it convert to the plain function pointer
        // qInstallMessageHandler takes; that is why the lines and mutex are statics. The handler
        // it replaces is kept so the destructor can put it back.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            std::lock_guard lock(s_mutex());
            s_lines() << message;
        });
    }
    // Restores the previous handler, so messages after the capture ends are no longer collected.
    ~PackageLogCapture() { qInstallMessageHandler(m_previous); }
    // Returns a copy taken under the lock, so the caller never reads the list while the handler
    // appends to it.
    QStringList lines() const {
        std::lock_guard lock(s_mutex());
        return s_lines();
    }
    // Searches all captured messages joined by newlines, so a test can match a phrase without
    // knowing which message holds it.
    bool contains(const QString& text) const { return lines().join('\n').contains(text); }

private:
    static QStringList& s_lines() {
        static QStringList lines;
        return lines;
    }
    static std::mutex& s_mutex() {
        static std::mutex mutex;
        return mutex;
    }
    QtMessageHandler m_previous = nullptr;
};

// The smallest record loadProject accepts. %1 sits before the closing brace, so any extra text
// must begin with a comma to add keys; the default empty argument leaves the base record
// unchanged.
QByteArray projectJson(const QString& extra = {}) {
    return QStringLiteral(R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Demo","createdAt":"2025-03-01T09:30:00Z",
        "source":{"kind":"display","title":"Screen","pixelWidth":1920,"pixelHeight":1080,"frameRate":60}%1})")
        .arg(extra)
        .toUtf8();
}

// Each test gets its own temporary folder and a package rooted at it, so files written by one test
// never reach another.
struct PackageFixture : ::testing::Test {
    test::TempDir dir;
    ProjectPackage package{dir.path()};
};

}  // namespace

// Pads the record with trailing spaces, which JSON ignores, so the file can grow to any size
// without changing its content.
TEST_F(PackageFixture, ProjectFileAtTheLimitDecodesAndOneByteMoreIsCorrupted) {
    QByteArray bytes = projectJson();
    bytes.append(QByteArray(ProjectPackage::kProjectFileLimit - bytes.size(), ' '));
    // 67,108,864 bytes is 64 MiB; kProjectFileLimit - bytes.size() spaces bring the file to
    // exactly that size.
    ASSERT_EQ(bytes.size(), 67'108'864);
    dir.write("project.json", bytes);
    EXPECT_EQ(package.loadProject().name, "Demo");

    // One more space gives 67,108,865 bytes, the size the log line below must report.
    bytes.append(' ');
    dir.write("project.json", bytes);
    // Started after the first load, so only messages from the oversized load are captured.
    PackageLogCapture log;
    try {
        package.loadProject();
        FAIL() << "expected projectCorrupted";
    } catch (const RendivoError& error) {
        EXPECT_EQ(error.code(), "project-corrupted");
        // A size refusal is reported as project-corrupted, and only the underlying error says the
        // cause was size.
        ASSERT_TRUE(error.underlying()) << "the error says why";
        EXPECT_TRUE(error.underlying()->description.contains("too large"))
            << error.underlying()->description.toStdString();
    }
    EXPECT_TRUE(log.contains("Refusing oversized project file (67108865 bytes)"));
}

TEST_F(PackageFixture, MissingProjectIsAFileErrorAndGarbageIsCorrupted) {
    // With no project.json in the folder the load throws FileError, a different error from the
    // decode failure below.
    EXPECT_THROW(package.loadProject(), FileError);
    // An id of the wrong type makes a file that parses as JSON but fails to decode as a project.
    dir.write("project.json", "{\"id\": 5}");
    PackageLogCapture log;
    EXPECT_THROW(package.loadProject(), RendivoError);
    EXPECT_TRUE(log.contains("Failed to decode project at"));
}

// A date that would save as a year no reader takes is refused on the first
// read, never after a save: required, the project is unreadable; lenient,
// only that key takes its default.
TEST_F(PackageFixture, DatesOutsideTheWritableYearsAreRefusedOnTheFirstLoad) {
    // createdAt is required. At offset -23:59 this instant lies in year 10000 in UTC, so the whole
    // project is refused.
    dir.write("project.json", projectJson().replace("2025-03-01T09:30:00Z", "9999-12-31T23:59:59.999-23:59"));
    EXPECT_THROW(package.loadProject(), RendivoError);

    // modifiedAt at offset +00:01 lies in year 0 in UTC, and the captions' generatedAt here is
    // also refused; both keys are lenient, so the other keys in the record still load.
    dir.write("project.json", projectJson(R"(,"modifiedAt":"0001-01-01T00:00:00+00:01","duration":12,
        "analysis":{"dismissedBanners":["pauses"]},"captions":{"generatedAt":"9999-12-31T23:59:59.9999Z","engine":"e"})"));
    const RecordingProject project = package.loadProject();
    EXPECT_EQ(project.name, "Demo");
    EXPECT_EQ(project.duration, 12);
    // The refused modifiedAt takes its default, which this equality shows is createdAt.
    EXPECT_EQ(project.modifiedAt, project.createdAt);
    EXPECT_EQ(project.analysis.dismissedBanners, std::vector<QString>{"pauses"});
    ASSERT_TRUE(project.captions);
    EXPECT_EQ(project.captions->generatedAt, CaptionTrack::distantPast());
    EXPECT_EQ(project.captions->engine, "e");
    // What was read saves and reads again.
    dir.write("project.json", json::encodeDocument(project));
    // The repaired record re-encodes and decodes to an equal value, so nothing refused on load can
    // appear on a later read.
    EXPECT_EQ(package.loadProject(), project);
}

// The refusal is kept in the error log under its own code, so that a file
// that may be whole is never taken for a missing one without a trace; a
// missing sidecar records nothing.
TEST_F(PackageFixture, OversizedSidecarIsNotReadAndGivesEmptyEvents) {
    // Shared across tests, so it is emptied before the entries are counted.
    ErrorLog::shared().clear();
    // A missing annotations file loads as nullopt and, as the empty log below shows, leaves no
    // error-log entry.
    EXPECT_FALSE(package.loadAnnotations());
    dir.write("events.json", R"({"mouseSamples":[{"t":1,"x":0.5,"y":0.5}]})");
    EXPECT_EQ(package.loadEvents().mouseSamples.size(), 1u);
    EXPECT_TRUE(ErrorLog::shared().entries().empty());
    for (const char* name : {"events.json", "annotations.json"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Resizing extends the file without writing data, so the test reaches 268,435,457 bytes
        // (kSidecarLimit + 1) without filling them.
        ASSERT_TRUE(file.resize(ProjectPackage::kSidecarLimit + 1));  // sparse: never written
    }
    PackageLogCapture log;
    // A refused events sidecar loads as default events with no samples instead of throwing.
    EXPECT_TRUE(package.loadEvents().mouseSamples.empty());
    EXPECT_TRUE(log.contains("Refusing oversized sidecar (268435457 bytes)"));
    EXPECT_FALSE(package.loadAnnotations());
    const std::vector<ErrorLog::Entry> entries = ErrorLog::shared().entries();
    // One entry per refused file, in the order the loads ran: events first, then annotations.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].code, "sidecar-too-large");
    EXPECT_EQ(entries[0].context, "events.json");
    EXPECT_EQ(entries[1].code, "sidecar-too-large");
    EXPECT_EQ(entries[1].context, "annotations.json");
}

// A valid sidecar whose read runs out of memory (a machine with little
// address space left) reads as empty, as documented, but never without a
// trace: a log line, and its name in the error log under a code of its own.
struct OutOfMemoryCase {
    std::string_view name;
    test::LoaderFile file;
};

const OutOfMemoryCase kOutOfMemoryCases[] = {
    {"Events", test::LoaderFile::events},
    {"Annotations", test::LoaderFile::annotations},
};

// Combines the temp-folder fixture with a parameter, so each row runs with its own folder and
// package.
class SidecarOutOfMemory : public PackageFixture, public ::testing::WithParamInterface<OutOfMemoryCase> {
protected:
    // How many records the load kept.
    std::int64_t load() const {
        // Events report their mouse samples; annotations report their items, and an absent
        // document counts as 0.
        if (GetParam().file == test::LoaderFile::events)
            return std::int64_t(package.loadEvents().mouseSamples.size());
        const auto document = package.loadAnnotations();
        return document ? std::int64_t(document->items.size()) : 0;
    }
};

TEST_P(SidecarOutOfMemory, IsLoggedAndRecordedBesideItsName) {
    const OutOfMemoryCase& row = GetParam();
    // Its records take a few MiB, so no read of them fits under the limit below.
    const std::int64_t written = test::writeLoaderFile(dir.path(), row.file, test::ListContent::valid, 8 << 20);
    ASSERT_GT(written, 0);
    ErrorLog::shared().clear();
    // Without a memory limit the file loads whole, which shows the later empty result comes from
    // the limit and not from the file.
    ASSERT_EQ(load(), written) << "the file is valid and reads whole";
    ASSERT_TRUE(ErrorLog::shared().entries().empty());

    PackageLogCapture log;
    std::int64_t kept = -1;
    int refusals = 0;
    {
        // The limit lasts only for this block, 1 << 20 = 1,048,576. refusals() is read before the
        // limit is destroyed.
        const test::AllocationLimit limit(1 << 20);
        kept = load();
        refusals = limit.refusals();
    }
    // If nothing was refused, the load never hit the limit and the empty result below would prove
    // nothing.
    ASSERT_GT(refusals, 0) << "the read never asked for more than the limit";
    // A read that runs out of memory keeps no partial records: the count is 0, not whatever fitted
    // under the limit.
    EXPECT_EQ(kept, 0);
    const QString name = test::loaderFileName(row.file);
    EXPECT_TRUE(log.contains(QStringLiteral("Ran out of memory reading sidecar %1").arg(name)))
        << log.lines().join('\n').toStdString();
    const std::vector<ErrorLog::Entry> entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, "sidecar-out-of-memory");
    EXPECT_EQ(entries[0].context, name);
}

// The row's name becomes the test name, so results read as
// Sidecars/SidecarOutOfMemory.IsLoggedAndRecordedBesideItsName/Events and /Annotations.
INSTANTIATE_TEST_SUITE_P(Sidecars, SidecarOutOfMemory, ::testing::ValuesIn(kOutOfMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Selects which of the three files a case writes and loads.
enum class LayoutFile { events, project, annotations };

struct LayoutCase {
    std::string_view name;
    LayoutFile file;
    // true writes through json::toBytes, false through json::toCompactBytes.
    bool indented;
    // Number of list elements to write; ignored when it is 0 with emptyElements set.
    int elements;
    bool emptyElements;  // "{}" elements, which decode with every default
    qsizetype expectedCount;  // -1: refused for size
};

// `count` list elements, compact (as the original platform's application
// writes them) or indented (as the shared encoder does).
QByteArray layoutFile(const LayoutCase& c) {
    // Millions of empty objects are written as text: a Qt tree of them
    // would cost the test more than the load.
    QJsonArray list;
    // When emptyElements is set the loop runs zero times and the list stays empty; the elements
    // are spliced into the text afterwards.
    for (int i = 0; i < c.elements && !c.emptyElements; ++i) {
        // Events get mouse samples with times cycling 0 to 59; annotations and projects get start
        // and end pairs, the last ending at 2 × (elements − 1) + 1.
        if (c.file == LayoutFile::events)
            list.append(QJsonObject{{"t", i % 60}, {"x", 0}, {"y", 0}});
        else
            list.append(QJsonObject{{"start", 2 * i}, {"end", 2 * i + 1}});
    }
    QJsonObject root;
    switch (c.file) {
    case LayoutFile::events:
        root = QJsonObject{{"keyboardCaptureEnabled", true}, {"mouseSamples", list}};
        break;
    case LayoutFile::annotations:
        root = QJsonObject{{"formatVersion", 1}, {"items", list}};
        break;
    case LayoutFile::project:
        // The project's cuts end at most at 19,999 for 10,000 elements, inside the 30,000 duration
        // written here.
        root = json::parse(projectJson(R"(,"duration":30000)")).toObject();
        root.insert("edit", QJsonObject{{"cuts", list}});
        break;
    }
    QByteArray text = c.indented ? json::toBytes(root) : json::toCompactBytes(root);
    if (c.emptyElements && c.elements > 0)
        text.replace("[]", "[{}" + QByteArray(",{}").repeated(c.elements - 1) + "]");
    return text;
}

// Kept apart from PackageFixture because it takes a LayoutCase parameter; each case still gets its
// own folder.
class PackageLayouts : public ::testing::TestWithParam<LayoutCase> {
protected:
    test::TempDir dir;
    ProjectPackage package{dir.path()};
};

}  // namespace

// A valid file within the limits reads whole whatever its layout: compact
// files of short records hold more records per byte than the encoder's own.
// Records beyond what a file at the limit may build are refused, and the
// refusal says it was for size, in the log and in the project's error.
TEST_P(PackageLayouts, ValidFilesReadWholeAndRefusalsSaySo) {
    const LayoutCase& c = GetParam();
    const QByteArray text = layoutFile(c);
    PackageLogCapture log;
    switch (c.file) {
    case LayoutFile::events: {
        dir.write("events.json", text);
        const RecordingEvents events = package.loadEvents();
        // A refused file (expectedCount -1) must load with no samples at all.
        EXPECT_EQ(qsizetype(events.mouseSamples.size()), std::max<qsizetype>(0, c.expectedCount));
        // keyboardCaptureEnabled is written true, so reading it back shows the file was decoded,
        // and false shows it was refused.
        EXPECT_EQ(events.keyboardCaptureEnabled, c.expectedCount >= 0);
        break;
    }
    case LayoutFile::annotations: {
        dir.write("annotations.json", text);
        const auto document = package.loadAnnotations();
        // Refused annotations load as nullopt, accepted ones as a document.
        ASSERT_EQ(document.has_value(), c.expectedCount >= 0);
        if (document) {
            EXPECT_EQ(qsizetype(document->items.size()), c.expectedCount);
        }
        break;
    }
    case LayoutFile::project:
        dir.write("project.json", text);
        // Accepted projects break out here; the rest of the case expects the same
        // project-corrupted error as an oversized project file.
        if (c.expectedCount >= 0) {
            EXPECT_EQ(qsizetype(package.loadProject().edit.cuts.size()), c.expectedCount);
            break;
        }
        try {
            package.loadProject();
            ADD_FAILURE() << "expected projectCorrupted";
        } catch (const RendivoError& error) {
            EXPECT_EQ(error.code(), "project-corrupted");
            ASSERT_TRUE(error.underlying());
            EXPECT_TRUE(error.underlying()->description.contains("too large")) << error.underlying()->description.toStdString();
        }
        break;
    }
    // "too large" is logged for refused cases and never for accepted ones.
    EXPECT_EQ(log.contains("too large"), c.expectedCount < 0) << log.lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageLayouts,
    ::testing::Values(LayoutCase{"eventsCompact", LayoutFile::events, false, 55'000, false, 55'000},
                      LayoutCase{"eventsIndented", LayoutFile::events, true, 55'000, false, 55'000},
                      LayoutCase{"projectCompact", LayoutFile::project, false, 10'000, false, 10'000},
                      LayoutCase{"projectIndented", LayoutFile::project, true, 10'000, false, 10'000},
                      LayoutCase{"annotationsEmptyItems", LayoutFile::annotations, false, 4'600'000, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A file of elements that decode from almost no text ("{}" where every key
// has a default), at a size where such a file used to be refused: each one
// is a record the loader keeps. The list follows one ordinary element of
// another list, which must stay too.
struct DenseCase {
    // Test name suffix.
    std::string_view name;
    LayoutFile file;
    // Text before the dense list, ending just after its opening bracket.
    QByteArray head;
    // Text of one dense element, repeated by writeListFile.
    QByteArray element;
    // Passed to writeListFile as the size of the file to build.
    std::int64_t size;
};

// How many elements the dense list kept, and whether the other list did.
std::pair<std::int64_t, bool> denseListRead(const ProjectPackage& package, LayoutFile file) {
    // Reads the file the case wrote and counts the dense list, together with whether the single
    // element of the other list survived.
    switch (file) {
    case LayoutFile::project: {
        const RecordingProject project = package.loadProject();
        // Suggestions and retakes are summed because each project case fills only one of them and
        // the other stays empty.
        return {std::int64_t(project.suggestions.size() + project.retakes.size()), project.chapters.size() == 1};
    }
    case LayoutFile::events: {
        const RecordingEvents events = package.loadEvents();
        return {std::int64_t(events.sceneChanges.size()), events.mouseSamples.size() == 1};
    }
    case LayoutFile::annotations: {
        const std::optional<LiveAnnotationDocument> document = package.loadAnnotations();
        if (!document)
            return {-1, false};
        return {std::int64_t(document->clears.size()), document->items.size() == 1};
    }
    }
    return {};
}

class DenseValidFiles : public ::testing::TestWithParam<DenseCase> {
protected:
    test::TempDir dir;
    ProjectPackage package{dir.path()};
};

// Ends with a comma, so it goes between the opened record and the dense list's key.
const QByteArray kOneChapter = R"("chapters":[{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3302","time":1,"title":"A"}],)";

}  // namespace

TEST_P(DenseValidFiles, ReadEveryElement) {
    const DenseCase& c = GetParam();
    const QString name = c.file == LayoutFile::project  ? QStringLiteral("project.json")
                         : c.file == LayoutFile::events ? QStringLiteral("events.json")
                                                        : QStringLiteral("annotations.json");
    // Its result is compared with the count the load keeps, so it gives the number of elements
    // written; the tail "]}" closes the list and the root.
    const std::int64_t written = test::writeListFile(dir.filePath(name), c.size, c.head, c.element, "]}");
    ASSERT_GT(written, 0);
    // The other list must survive too, so a dense list cannot silently crowd out its neighbour.
    const auto [kept, otherListKept] = denseListRead(package, c.file);
    EXPECT_EQ(kept, written);
    EXPECT_TRUE(otherListKept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DenseValidFiles,
    ::testing::Values(
        DenseCase{"projectSuggestions", LayoutFile::project,
                  projectJson().chopped(1) + "," + kOneChapter + R"("suggestions":[)", "{}", 300'000},
        DenseCase{"projectRetakes", LayoutFile::project, projectJson().chopped(1) + "," + kOneChapter + R"("retakes":[)",
                  "{}", 1'050'000},
        DenseCase{"eventsSceneChanges", LayoutFile::events,
                  R"({"mouseSamples":[{"t":1,"x":0.5,"y":0.5}],"sceneChanges":[)", R"({"t":0})", 1'680'000},
        DenseCase{"annotationsClears", LayoutFile::annotations,
                  R"({"formatVersion":1,"items":[{"t":1,"points":[{"x":0.5,"y":0.5}]}],"clears":[)", "{}", 1'700'000},
        // Files of a few MiB whose records take more than 64 MiB (70 to 77
        // MB): a read may build as much for a small file as for one at the
        // limit.
        DenseCase{"projectSuggestionsOver64MiBOfRecords", LayoutFile::project,
                  projectJson().chopped(1) + "," + kOneChapter + R"("suggestions":[)", "{}", 1'200'000},
        DenseCase{"eventsSceneChangesOver64MiBOfRecords", LayoutFile::events,
                  R"({"mouseSamples":[{"t":1,"x":0.5,"y":0.5}],"sceneChanges":[)", R"({"t":0})", 7'000'000},
        DenseCase{"annotationsClearsOver64MiBOfRecords", LayoutFile::annotations,
                  R"({"formatVersion":1,"items":[{"t":1,"points":[{"x":0.5,"y":0.5}]}],"clears":[)", "{}", 6'600'000}),
    [](const auto& info) { return std::string(info.param.name); });

// A sample with only t changed must load back equal. The whiteboard is only checked for existence,
// since no load of it is called here.
TEST_F(PackageFixture, SidecarsSaveAndLoadBack) {
    RecordingEvents events;
    events.mouseSamples.push_back({});
    events.mouseSamples.back().t = 2;
    package.saveEvents(events);
    EXPECT_EQ(package.loadEvents(), events);
    LiveAnnotationDocument document;
    package.saveAnnotations(document);
    EXPECT_EQ(package.loadAnnotations(), document);
    package.saveWhiteboard(WhiteboardDocument{});
    EXPECT_TRUE(QFile::exists(dir.filePath("whiteboard.json")));
}

TEST_F(PackageFixture, FailedEncodingKeepsThePreviousFile) {
    RecordingEvents events;
    package.saveEvents(events);
    const QByteArray before = dir.read("events.json");
    events.mouseSamples.push_back({});
    // JSON cannot hold NaN, so encoding this sample fails.
    events.mouseSamples.back().t = std::nan("");
    EXPECT_THROW(package.saveEvents(events), EncodingError);
    // The encoding fails before the file is touched: it stays the same to the byte.
    EXPECT_EQ(dir.read("events.json"), before);
    // Saving into a folder that does not exist throws FileError.
    EXPECT_THROW(ProjectPackage(dir.filePath("missing")).saveEvents(RecordingEvents{}), FileError);
}

struct NameCase {
    const char* name;
    QString text;
    bool safe;
};

// Has no fixture of its own: its checks need no folder on disk.
class SafeMediaNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeMediaNames, FollowTheRule) {
    EXPECT_EQ(isSafeMediaName(GetParam().text), GetParam().safe);
    // The path need not exist; only the URL mediaURL builds is checked.
    const ProjectPackage package("/lib/Projects/Demo");
    // An unsafe name maps to "/.unsafe-media-name" under the package, never to a path built from
    // the name itself.
    EXPECT_EQ(package.mediaURL(GetParam().text).endsWith("/.unsafe-media-name"), !GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeMediaNames,
                         ::testing::Values(NameCase{"screen", "screen.mov", true},
                                           NameCase{"segment", "screen-02.mov", true},
                                           NameCase{"empty", "", false},
                                           NameCase{"leadingDot", ".x", false},
                                           NameCase{"slash", "a/b", false},
                                           NameCase{"dotDot", "a..b", false},
                                           NameCase{"parent", "..", false},
                                           NameCase{"backslash", "a\\b", false},
                                           NameCase{"nul", QString("a") + QChar(0) + "b", false},
                                           NameCase{"max", QString(255, 'a'), true},
                                           NameCase{"tooLong", QString(256, 'a'), false},
                                           NameCase{"tooManyBytes", QString(200, QChar(0x00E9)), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// mediaExists needs both a safe name and a file on disk.
TEST_F(PackageFixture, MediaExistsOnlyForSafePresentNames) {
    dir.write("screen.mov", "x");
    dir.write(".hidden.mov", "x");
    EXPECT_TRUE(package.mediaExists(QString("screen.mov")));
    // The file exists, but its leading dot makes the name unsafe.
    EXPECT_FALSE(package.mediaExists(QString(".hidden.mov")));
    EXPECT_FALSE(package.mediaExists(std::nullopt));
    EXPECT_FALSE(package.mediaExists(QString("camera.mov")));
}

TEST_F(PackageFixture, LoadedProjectIsRepaired) {
    dir.write("project.json", QStringLiteral(R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"   ",
        "createdAt":"2025-03-01T09:30:00Z","duration":10,"schemaVersion":0,
        "source":{"kind":"display","title":"Screen","pixelWidth":-4,"pixelHeight":1080,"frameRate":300},
        "media":{"screen":"screen.mov","camera":"../camera.mov","screenSegments":["screen-02.mov",".x","a/b"]},
        "edit":{"trimStart":-1,"trimEnd":11,"webcam":{"size":0.9},"zoom":{"strength":5}},
        "chapters":[{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3302","time":10.001,"title":"late"},
                    {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3303","time":10,"title":"end"},
                    {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3304","time":2,"title":"early"}],
        "zoomMarkers":[{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3305","time":1,"center":{"x":1.7,"y":-0.2},"scale":0,"holdDuration":0}]})")
                                .toUtf8());
    const RecordingProject project = package.loadProject();
    // A name of only spaces is replaced by "Recording".
    EXPECT_EQ(project.name, "Recording");
    EXPECT_EQ(project.schemaVersion, 1);
    // 300 frames per second is capped at 240; the negative width becomes 0.
    EXPECT_EQ(project.source.frameRate, 240);
    EXPECT_EQ(project.source.pixelWidth, 0);
    // "../camera.mov" is unsafe, so the camera is dropped; unsafe segment names are filtered out
    // and the safe ones kept.
    EXPECT_EQ(project.media.camera, std::nullopt);
    EXPECT_EQ(project.media.screenSegments, std::vector<QString>{"screen-02.mov"});
    EXPECT_EQ(project.edit.trimStart, 0);
    // trimStart -1 becomes 0; trimEnd 11 lies beyond the duration of 10 and is removed.
    EXPECT_EQ(project.edit.trimEnd, std::nullopt);
    // The webcam size 0.9 and zoom strength 5 are out of range and become 0.5 and 3.0.
    EXPECT_EQ(project.edit.webcam.size, 0.5);
    EXPECT_EQ(project.edit.zoom.strength, 3.0);
    // The chapter at 10.001 lies past the duration 10 and is dropped; the one at exactly 10 stays.
    // The rest are sorted by time, so "early" (2) comes before "end" (10).
    ASSERT_EQ(project.chapters.size(), 2u);
    EXPECT_EQ(project.chapters[0].title, "early");
    EXPECT_EQ(project.chapters[1].title, "end");
    ASSERT_EQ(project.zoomMarkers.size(), 1u);
    // The center is clamped into 0 to 1 on each axis; a scale of 0 is removed, while a hold of 0
    // stays.
    EXPECT_EQ(project.zoomMarkers[0].center.x, 1.0);
    EXPECT_EQ(project.zoomMarkers[0].center.y, 0.0);
    EXPECT_EQ(project.zoomMarkers[0].scale, std::nullopt);
    EXPECT_EQ(project.zoomMarkers[0].holdDuration, 0.0);
    // Repairs exist only in the loaded value; the file on disk is left as written.
    EXPECT_FALSE(dir.read("project.json").contains("\"Recording\"")) << "reading never changes the file";
}

TEST_F(PackageFixture, LoadedAnnotationsAreRepairedAndSorted) {
    dir.write("annotations.json", R"({"formatVersion":1,"items":[
        {"t":3,"points":[{"x":2,"y":2}],"opacity":3,"end":2},
        {"t":1,"points":[],"kind":"pen"},
        {"t":1,"points":[{"x":0.5,"y":0.5}],"opacity":-1,"end":1}],
      "clears":[{"t":5},{"t":-1},{"t":2}]})");
    const auto document = package.loadAnnotations();
    ASSERT_TRUE(document);
    // The item with an empty points list is dropped; the other two are sorted by t.
    ASSERT_EQ(document->items.size(), 2u) << "the item without points is dropped";
    const LiveAnnotationItem& first = document->items[0];
    const LiveAnnotationItem& second = document->items[1];
    EXPECT_EQ(first.t, 1);
    // Opacity is clamped into 0 to 1: -1 becomes 0 and 3 becomes 1.
    EXPECT_EQ(first.opacity, 0.0);
    EXPECT_EQ(first.end, 1.0) << "an end equal to the start stays";
    EXPECT_EQ(second.t, 3);
    EXPECT_EQ(second.opacity, 1.0);
    // A point at 2 is pulled in to 1.5 on each axis.
    EXPECT_EQ(second.points[0].x, 1.5);
    EXPECT_EQ(second.points[0].y, 1.5);
    EXPECT_EQ(second.end, std::nullopt) << "an end before the start is removed";
    ASSERT_EQ(document->clears.size(), 2u);
    // The clear at -1 is dropped; the rest are sorted, so 5, 2 reads as 2, 5.
    EXPECT_EQ(document->clears[0].t, 2);
    EXPECT_EQ(document->clears[1].t, 5);
}

TEST_F(PackageFixture, LoadedEventsDropInvalidTimesAndClampLayouts) {
    dir.write("events.json", R"({"mouseSamples":[{"t":-1,"x":0,"y":0},{"t":1,"x":0.2,"y":0.3}],
        "sceneChanges":[{"t":1,"transitionDuration":-0.35},{"t":2,"transitionDuration":0.35}],
        "webcamLayouts":[{"t":1,"layout":{"corner":"topLeft","size":0.8}}]})");
    const RecordingEvents events = package.loadEvents();
    // The sample at t -1 is dropped; the valid one stays.
    ASSERT_EQ(events.mouseSamples.size(), 1u);
    EXPECT_EQ(events.mouseSamples[0].t, 1);
    ASSERT_EQ(events.sceneChanges.size(), 1u);
    // A scene change with a negative transitionDuration is dropped.
    EXPECT_EQ(events.sceneChanges[0].t, 2);
    ASSERT_EQ(events.webcamLayouts.size(), 1u);
    // The webcam layout size 0.8 becomes 0.5, as in the project's own webcam settings.
    EXPECT_EQ(events.webcamLayouts[0].layout.size, 0.5);
}

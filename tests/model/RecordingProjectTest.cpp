/*
 * Checks how RecordingProject is read from JSON, written back, and answered by its queries. Each
 * reading case starts from minimalObject and changes one dotted key with setPath. It then either
 * expects fromJson to throw DecodingError or runs a check on the decoded project. In these cases a
 * bad required key (id, name, createdAt, source and its fields) rejects the record, while other
 * keys fall back to defaults or lose only the bad elements. Writing tests count the keys toJson
 * emits and round-trip a filled project through encoded bytes, and the query tests cover
 * isOpenable, sourceTimeline and sortSourceChangesByTime.
 */
#include "model/RecordingProject.h"

#include "model/Json.h"

#include "FixedId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace rendivo;

namespace {

using rendivo::test::kId;
// Kept with milliseconds and a trailing Z because the writing test expects toJson to give this
// exact text back as modifiedAt, so the format has to survive a read and a write.
constexpr const char* kCreated = "2026-03-05T14:07:09.250Z";

// The smallest readable record: the four required keys.
QJsonObject minimalObject() {
    // The placeholders are filled with kId and kCreated before the text is encoded and parsed. The
    // reading cases show that frameRate inside source is required as well, so removing it rejects
    // the record.
    return json::parse(QStringLiteral(R"({"id":"%1","name":"Demo","createdAt":"%2",
        "source":{"kind":"display","title":"Built-in","pixelWidth":1920,"pixelHeight":1080,"frameRate":30}})")
                           .arg(kId, kCreated)
                           .toUtf8())
        .toObject();
}

// Sets `path` (keys separated by '.') in `o` to the JSON `value`; a value of
// "#remove" removes the key.
void setPath(QJsonObject& o, const QStringList& path, const QJsonValue& value) {
    // Base case: the last path segment names a key of o itself.
    if (path.size() == 1) {
        // The marker is only recognised when the value is a JSON string, so this helper can never
        // store the literal text "#remove".
        if (value.isString() && value.toString() == "#remove")
            o.remove(path[0]);
        else
            o.insert(path[0], value);
        return;
    }
    // Works on a copy of the child object, which is empty if the key is missing or not an object.
    // The edited copy has to be inserted back below, or the change is lost. For example, with the
    // path source.kind, the source object is copied, its kind is set by the recursive call, and
    // the whole source object is then replaced.
    QJsonObject child = o.value(path[0]).toObject();
    setPath(child, path.mid(1), value);
    o.insert(path[0], child);
}

// Wraps the text in brackets so that scalar texts such as 1, null or a quoted string parse as the
// single element of an array, which at(0) then returns.
QJsonValue jsonValue(const char* text) {
    return json::parse(QStringLiteral("[%1]").arg(QString::fromUtf8(text)).toUtf8()).toArray().at(0);
}

// ---- Reading -----------------------------------------------------------------

struct ProjectReadCase {
    std::string_view name;
    const char* key;    // dotted path into the minimal record
    const char* value;  // JSON text
    bool decodes;
    // Left empty for the failing cases. Calling an empty std::function throws
    // std::bad_function_call, which is why the test returns before reaching it.
    std::function<void(const RecordingProject&)> check;
};

// The first case only adds an unrelated key, so it checks the minimal record itself: unknown keys
// are ignored and every optional field takes its default.
const ProjectReadCase kProjectReadCases[] = {
    {"minimalRecordDefaults", "unknownKey", "1", true,
     [](const RecordingProject& p) {
         EXPECT_EQ(p.schemaVersion, 1);
         EXPECT_EQ(p.id, QUuid::fromString(QString(kId)));
         // With no modifiedAt key, the reader is expected to use createdAt.
         EXPECT_EQ(p.modifiedAt, p.createdAt);
         EXPECT_EQ(p.createdAt, QDateTime::fromString(kCreated, Qt::ISODateWithMs));
         EXPECT_EQ(p.status, RecordingProject::Status::ready);
         EXPECT_EQ(p.duration, 0);
         EXPECT_FALSE(p.camera);
         EXPECT_EQ(p.media, MediaFiles{});
         EXPECT_EQ(p.edit, EditDecisions{});
         EXPECT_TRUE(p.chapters.empty() && p.zoomMarkers.empty() && p.suggestions.empty() && p.retakes.empty()
                     && p.sources.empty());
         EXPECT_FALSE(p.captions);
         EXPECT_EQ(p.analysis, AnalysisState{});
         EXPECT_FALSE(p.teleprompter);
         EXPECT_EQ(p.handControlMode, HandControlMode::off);
     }},
    {"missingId", "id", "\"#remove\"", false, {}},
    {"nullName", "name", "null", false, {}},
    {"badCreatedAt", "createdAt", "\"yesterday\"", false, {}},
    {"missingSource", "source", "\"#remove\"", false, {}},
    {"sourceKindCapitalised", "source.kind", "\"Display\"", false, {}},
    {"sourceWithoutFrameRate", "source.frameRate", "\"#remove\"", false, {}},
    {"sourceNegativeDisplayId", "source.displayID", "-1", false, {}},
    {"sourceWindowIdKept", "source.windowID", "4294967295", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.source.windowID, 4294967295u); }},
    {"unknownStatusIsReady", "status", "\"archived\"", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.status, RecordingProject::Status::ready); }},
    {"numericStatusIsReady", "status", "3", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.status, RecordingProject::Status::ready); }},
    {"recoveredStatus", "status", "\"recovered\"", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.status, RecordingProject::Status::recovered); }},
    {"unknownHandModeIsOff", "handControlMode", "\"both\"", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.handControlMode, HandControlMode::off); }},
    {"laterSchemaKept", "schemaVersion", "3", true, [](const RecordingProject& p) { EXPECT_EQ(p.schemaVersion, 3); }},
    {"badModifiedAtIsCreatedAt", "modifiedAt", "17", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.modifiedAt, p.createdAt); }},
    {"negativeDurationKept", "duration", "-4", true, [](const RecordingProject& p) { EXPECT_EQ(p.duration, -4); }},
    {"cameraBadDeviceNameDropped", "camera", R"({"deviceName":5,"pixelWidth":1280,"pixelHeight":720})", true,
     [](const RecordingProject& p) {
         // A camera whose deviceName is not a string drops the whole camera instead of failing the
         // record. The name check shows that the rest still decodes.
         EXPECT_FALSE(p.camera);
         EXPECT_EQ(p.name, "Demo");
     }},
    {"cameraRead", "camera", R"({"deviceName":"Cam","pixelWidth":1280,"pixelHeight":720})", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.camera, (CameraInfo{"Cam", 1280, 720})); }},
    {"mediaScreenNumberLosesAllNames", "media", R"({"screen":5,"camera":"camera.mov","screenSegments":["screen.mov"]})",
     true, [](const RecordingProject& p) { EXPECT_EQ(p.media, MediaFiles{}); }},
    {"mediaSegmentsStringKeepsNames", "media", R"({"screen":"screen.mov","screenSegments":"screen.mov"})", true,
     [](const RecordingProject& p) {
         // A screenSegments string is not an array, so the list ends up empty while screen keeps
         // its name. In the case before this one, a number for screen emptied every media name.
         EXPECT_EQ(p.media.screen, QString("screen.mov"));
         EXPECT_TRUE(p.media.screenSegments.empty());
     }},
    {"mediaOneBadSegmentEmptiesList", "media", R"({"screenSegments":["screen.mov",3]})", true,
     [](const RecordingProject& p) { EXPECT_TRUE(p.media.screenSegments.empty()); }},
    {"chapterWithoutTitleDropped", "chapters",
     R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3302","time":1,"title":"A"},
         {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3303","time":2},
         {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3304","time":3,"title":"C"}])",
     true,
     [](const RecordingProject& p) {
         // The middle chapter has no title and is skipped, and the other two keep their stored
         // order.
         ASSERT_EQ(p.chapters.size(), 2u);
         EXPECT_EQ(p.chapters[0].title, "A");
         EXPECT_EQ(p.chapters[1].title, "C");
     }},
    {"chaptersAsObjectGiveNone", "chapters", R"({"a":1})", true,
     [](const RecordingProject& p) { EXPECT_TRUE(p.chapters.empty()); }},
    {"zoomMarkerStringScaleDropped", "zoomMarkers",
     R"([{"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3302","time":1,"center":{"x":0.5,"y":0.5},"scale":"2"},
         {"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3303","time":2,"center":{"x":0.5,"y":0.5},"scale":null}])",
     true,
     [](const RecordingProject& p) {
         // A string scale drops its marker, but a null scale keeps the marker with no scale. So
         // only the second marker, at time 2, remains.
         ASSERT_EQ(p.zoomMarkers.size(), 1u);
         EXPECT_EQ(p.zoomMarkers[0].time, 2);
         EXPECT_FALSE(p.zoomMarkers[0].scale);
     }},
    {"captionsEmptyObject", "captions", "{}", true,
     [](const RecordingProject& p) {
         // Even an empty captions object yields a track, with locale, engine and generation time
         // taken from defaults.
         ASSERT_TRUE(p.captions);
         EXPECT_EQ(p.captions->localeIdentifier, "en-US");
         EXPECT_EQ(p.captions->engine, "unknown");
         EXPECT_EQ(p.captions->generatedAt, CaptionTrack::distantPast());
     }},
    {"captionsStringGiveNone", "captions", "\"none\"", true, [](const RecordingProject& p) { EXPECT_FALSE(p.captions); }},
    {"teleprompterArrayGivesNone", "teleprompter", "[]", true,
     [](const RecordingProject& p) { EXPECT_FALSE(p.teleprompter); }},
    {"teleprompterEmptyObjectIsDefaultScript", "teleprompter", "{}", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.teleprompter, TeleprompterScript{}); }},
    {"editNotObjectIsDefault", "edit", "\"cut everything\"", true,
     [](const RecordingProject& p) { EXPECT_EQ(p.edit, EditDecisions{}); }},
    {"sourcesLossyElementDropped", "sources", R"([7,{"t":2,"kind":"window","file":"screen-02.mov"}])", true,
     [](const RecordingProject& p) {
         // The element 7 is not an object and is dropped, and the change after it is kept along
         // with its file.
         ASSERT_EQ(p.sources.size(), 1u);
         EXPECT_EQ(p.sources[0].file, QString("screen-02.mov"));
     }},
};

class RecordingProjectReading : public ::testing::TestWithParam<ProjectReadCase> {};

TEST_P(RecordingProjectReading, RequiredAndLenientKeys) {
    const ProjectReadCase& c = GetParam();
    QJsonObject o = minimalObject();
    // Splitting on dots lets nested keys such as source.frameRate reach inside the source object.
    setPath(o, QString::fromUtf8(c.key).split('.'), jsonValue(c.value));
    if (!c.decodes) {
        // EXPECT_THROW fails the case if fromJson throws any other exception type or throws
        // nothing.
        EXPECT_THROW(RecordingProject::fromJson(o), DecodingError);
        return;
    }
    const RecordingProject project = RecordingProject::fromJson(o);
    c.check(project);
}

// Each case's name becomes the test suffix. gtest accepts only letters, digits and underscores
// there, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, RecordingProjectReading, ::testing::ValuesIn(kProjectReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Writing -----------------------------------------------------------------

TEST(RecordingProjectWriting, AbsentOptionalsLeftOutListsAlwaysWritten) {
    // Built from the minimal record, so every optional part is absent.
    const RecordingProject project = RecordingProject::fromJson(minimalObject());
    const QJsonObject o = project.toJson().toObject();
    EXPECT_FALSE(o.contains("camera"));
    EXPECT_FALSE(o.contains("captions"));
    EXPECT_FALSE(o.contains("teleprompter"));
    // Seventeen keys remain once camera, captions and teleprompter are left out. The full round
    // trip below expects 20, one more for each of those three.
    EXPECT_EQ(o.size(), 17);
    // Empty media writes only screenSegments, as an empty array. The absent file names are left
    // out.
    EXPECT_EQ(o.value("media").toObject(), json::parse(R"({"screenSegments":[]})").toObject());
    EXPECT_EQ(o.value("status").toString(), "ready");
    EXPECT_EQ(o.value("handControlMode").toString(), "off");
    EXPECT_EQ(o.value("schemaVersion").toInt(), 1);
    EXPECT_EQ(o.value("modifiedAt").toString(), kCreated);
    for (const char* list : {"chapters", "zoomMarkers", "suggestions", "retakes", "sources"})
        EXPECT_EQ(o.value(list), QJsonValue(QJsonArray{})) << list;
    // Checks the encoded text itself, so no absent value can appear as null anywhere in the
    // document.
    EXPECT_FALSE(QString::fromUtf8(json::encodeDocument(project)).contains("null"));
}

TEST(RecordingProjectWriting, FullRecordRoundTrips) {
    // Fills each optional part and every list so the round trip touches every key the writer can
    // emit.
    RecordingProject project = RecordingProject::fromJson(minimalObject());
    project.status = RecordingProject::Status::recovered;
    project.duration = 12.5;
    project.source.displayID = 7;
    project.camera = CameraInfo{"Cam", 1280, 720};
    project.media.screen = "screen.mov";
    project.media.screenSegments = {"screen.mov", "screen-02.mov"};
    project.media.annotations = "annotations.json";
    project.chapters = {{QUuid::createUuid(), 1.5, "Intro"}};
    project.zoomMarkers = {{QUuid::createUuid(), 2, {0.4, 0.6}, 2.0, std::nullopt}};
    project.captions = CaptionTrack{};
    project.captions->words = {{"Hi.", 0, 0.4}};
    // The segments are derived from the words with captionSegments rather than typed in, so the
    // round-tripped track is compared against what that function produces for these words.
    project.captions->segments = TimedWord::captionSegments(project.captions->words);
    project.teleprompter = TeleprompterScript{};
    project.teleprompter->text = "Hello [CAMERA]";
    project.handControlMode = HandControlMode::pointerDraw;
    CaptureSourceChange change;
    change.t = 4;
    change.file = "screen-02.mov";
    project.sources = {change};

    // Goes through encoded bytes rather than only toJson, so both document encoding and decoding
    // are exercised.
    const RecordingProject back = json::decodeDocument<RecordingProject>(json::encodeDocument(project));
    EXPECT_EQ(back, project);
    // The 17 keys of the minimal record plus camera, captions and teleprompter.
    EXPECT_EQ(back.toJson().toObject().size(), 20);
}

// ---- Queries -----------------------------------------------------------------

struct OpenableCase {
    std::string_view name;
    RecordingProject::Status status;
    bool hasScreen;
    double duration;
    bool openable;
};

// These cases expect isOpenable to need status ready or recovered, a screen file, and a duration
// above zero. 0.1 passes, while 0 fails, and so does NaN, since every comparison with NaN is
// false.
const OpenableCase kOpenableCases[] = {
    {"ready", RecordingProject::Status::ready, true, 10, true},
    {"recovered", RecordingProject::Status::recovered, true, 0.1, true},
    {"readyZeroDuration", RecordingProject::Status::ready, true, 0, false},
    {"readyNanDuration", RecordingProject::Status::ready, true, std::nan(""), false},
    {"recoveredWithoutScreen", RecordingProject::Status::recovered, false, 10, false},
    {"recording", RecordingProject::Status::recording, true, 10, false},
    {"failed", RecordingProject::Status::failed, true, 10, false},
};

class RecordingProjectOpenable : public ::testing::TestWithParam<OpenableCase> {};

TEST_P(RecordingProjectOpenable, StatusScreenAndDuration) {
    const OpenableCase& c = GetParam();
    // A default-constructed project rather than one read from JSON, so only the three fields set
    // below vary between cases.
    RecordingProject project;
    project.status = c.status;
    if (c.hasScreen)
        project.media.screen = "screen.mov";
    project.duration = c.duration;
    EXPECT_EQ(project.isOpenable(), c.openable);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingProjectOpenable, ::testing::ValuesIn(kOpenableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A change as stored in project.sources before sourceTimeline is computed.
struct StoredChange {
    double t;
    const char* file;  // nullptr: no file
};

struct SourceTimelineCase {
    std::string_view name;
    const char* screen;  // nullptr: no screen file
    std::vector<StoredChange> stored;
    // Expected (t, file) pairs; a file of "screen.mov" at t 0 that is not
    // among the stored ones is the built first change.
    std::vector<std::pair<double, std::string>> expected;
};

// Without a screen file, stored changes that have files keep their stored order. With a screen
// file and a stored change naming it, all changes with files are sorted by time, negative times
// included. When no change names the screen file, a change at 0 for it is built first and only
// stored changes later than 0 follow. For example, other.mov at 0 and old.mov at -1 are dropped.
const SourceTimelineCase kSourceTimelineCases[] = {
    {"screenOnlyGivesOneChange", "screen.mov", {}, {{0, "screen.mov"}}},
    {"noScreenKeepsStoredOrderWithFiles", nullptr,
     {{5, "b.mov"}, {1, nullptr}, {2, "a.mov"}},
     {{5, "b.mov"}, {2, "a.mov"}}},
    {"changeNamingScreenGivesSortedList", "screen.mov",
     {{6, "screen-03.mov"}, {0, "screen.mov"}, {3, "screen-02.mov"}},
     {{0, "screen.mov"}, {3, "screen-02.mov"}, {6, "screen-03.mov"}}},
    {"changeNamingScreenKeepsNegativeTimes", "screen.mov",
     {{-1, "screen.mov"}, {2, "screen-02.mov"}},
     {{-1, "screen.mov"}, {2, "screen-02.mov"}}},
    {"noChangeNamingScreenBuildsFirst", "screen.mov",
     {{4, "screen-03.mov"}, {0, "other.mov"}, {2, "screen-02.mov"}, {-1, "old.mov"}},
     {{0, "screen.mov"}, {2, "screen-02.mov"}, {4, "screen-03.mov"}}},
    {"equalTimesKeepStoredOrder", "screen.mov",
     {{0, "screen.mov"}, {3, "x.mov"}, {3, "y.mov"}, {1, "z.mov"}},
     {{0, "screen.mov"}, {1, "z.mov"}, {3, "x.mov"}, {3, "y.mov"}}},
    {"changesWithoutFileDropped", "screen.mov", {{0, "screen.mov"}, {2, nullptr}}, {{0, "screen.mov"}}},
};

class RecordingProjectSourceTimeline : public ::testing::TestWithParam<SourceTimelineCase> {};

TEST_P(RecordingProjectSourceTimeline, BuildsTheTimeline) {
    const SourceTimelineCase& c = GetParam();
    RecordingProject project = RecordingProject::fromJson(minimalObject());
    // These source values reappear in the built first change, which the next test checks field by
    // field.
    project.source = {CaptureSourceKind::window, "Editor", 1600, 900, 60, 2, 99};
    if (c.screen)
        project.media.screen = QString(c.screen);
    for (const StoredChange& s : c.stored) {
        CaptureSourceChange change;
        change.t = s.t;
        if (s.file)
            change.file = QString(s.file);
        project.sources.push_back(change);
    }
    const std::vector<CaptureSourceChange> timeline = project.sourceTimeline();
    std::vector<std::pair<double, std::string>> got;
    for (const CaptureSourceChange& change : timeline)
        got.emplace_back(change.t, change.file.value_or("-").toStdString());
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingProjectSourceTimeline, ::testing::ValuesIn(kSourceTimelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingProjectSourceTimelineFirstChange, MadeFromTheSourceWithAFreshId) {
    RecordingProject project = RecordingProject::fromJson(minimalObject());
    project.source = {CaptureSourceKind::window, "Editor", 1600, 900, 60, 2, 99};
    project.media.screen = "screen.mov";
    const std::vector<CaptureSourceChange> first = project.sourceTimeline();
    ASSERT_EQ(first.size(), 1u);
    const CaptureSourceChange& change = first[0];
    EXPECT_EQ(change.kind, CaptureSourceKind::window);
    EXPECT_EQ(change.displayID, 2u);
    EXPECT_EQ(change.windowID, 99u);
    EXPECT_EQ(change.windowTitle, QString("Editor"));
    EXPECT_EQ(change.pixelWidth, 1600);
    EXPECT_EQ(change.pixelHeight, 900);
    EXPECT_FALSE(change.applicationName);
    EXPECT_FALSE(change.displayName);
    // Each call builds the first change anew, so its id differs between two calls and cannot be
    // used to match changes across computations.
    EXPECT_NE(project.sourceTimeline()[0].id, change.id) << "a fresh id on every computation";
}

TEST(SortSourceChangesByTime, StableAndSafeWithNaN) {
    // Two changes share time 2 and one has a NaN time, to exercise both stability and the NaN
    // ordering.
    std::vector<CaptureSourceChange> changes(4);
    changes[0].t = 2;
    changes[0].file = "a";
    changes[1].t = std::nan("");
    changes[1].file = "nan";
    changes[2].t = 1;
    changes[2].file = "b";
    changes[3].t = 2;
    changes[3].file = "c";
    sortSourceChangesByTime(changes);
    std::vector<QString> files;
    for (const auto& c : changes)
        files.push_back(*c.file);
    // Stable sorting keeps a before c at the equal time 2. The NaN change is expected last, even
    // though NaN compares false with every other time.
    EXPECT_EQ(files, (std::vector<QString>{"b", "a", "c", "nan"}));
}

}  // namespace

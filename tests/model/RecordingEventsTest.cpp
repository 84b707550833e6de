/*
 * Tests RecordingEvents in two halves. The first reads event files leniently: a malformed entry is
 * dropped or a bad field falls back to its default, while the rest of the file still loads. Every
 * list is also sorted stably by time on reading. The second half asks the per-frame questions that
 * rendering uses: the mouse and pointer positions, the pointer trail, the active click ripples and
 * the toggle states. Each parameterized suite is driven by a constant table of cases, and each
 * test instance is named after its case's name field.
 */
#include "model/RecordingEvents.h"

#include "model/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace rendivo;

namespace {

// A valid UUID reused by several entries; sharing one id inside a list does not make an entry be
// dropped.
constexpr const char* kIdA = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

RecordingEvents readEvents(const QString& text) { return RecordingEvents::fromJson(json::parse(text.toUtf8())); }

// ---- Reading the file --------------------------------------------------------

struct EventsReadCase {
    std::string_view name;
    QString json;
    // Receives the decoded value and makes its own expectations about it.
    std::function<void(const RecordingEvents&)> check;
};

const EventsReadCase kEventsReadCases[] = {
    {"emptyObjectIsEmptyValue", "{}", [](const RecordingEvents& e) { EXPECT_EQ(e, RecordingEvents{}); }},
    {"clicksAsStringKeepsTheRest",
     R"({"clicks":"many","mouseSamples":[{"t":1,"x":0.1,"y":0.2}],"keyboardCaptureEnabled":true})",
     [](const RecordingEvents& e) {
         // A clicks value that is not an array becomes an empty list, and the other keys are still
         // read.
         EXPECT_TRUE(e.clicks.empty());
         ASSERT_EQ(e.mouseSamples.size(), 1u);
         EXPECT_TRUE(e.keyboardCaptureEnabled);
     }},
    {"keyboardCaptureNotBoolIsFalse", R"({"keyboardCaptureEnabled":"yes"})",
     [](const RecordingEvents& e) { EXPECT_FALSE(e.keyboardCaptureEnabled); }},
    {"middleButtonDropped",
     QString(R"({"clicks":[{"id":"%1","t":1,"x":0,"y":0,"button":"left"},
                            {"id":"%1","t":2,"x":0,"y":0,"button":"middle"},
                            {"id":"%1","t":3,"x":0,"y":0,"button":"other"}]})").arg(kIdA),
     [](const RecordingEvents& e) {
         // The "middle" entry is dropped while "other" is kept, so a button name that is not a
         // case drops its entry alone.
         ASSERT_EQ(e.clicks.size(), 2u);
         EXPECT_EQ(e.clicks[0].button, ClickEvent::Button::left);
         EXPECT_EQ(e.clicks[1].button, ClickEvent::Button::other);
     }},
    {"zoomToggleDropped",
     R"({"toggles":[{"t":1,"kind":"camera","enabled":false},{"t":2,"kind":"zoom","enabled":true},
                    {"t":3,"kind":"cursorHighlight","enabled":true},{"t":4,"kind":"whiteboard"}]})",
     [](const RecordingEvents& e) {
         // "zoom" is not a toggle kind and the whiteboard entry has no enabled flag, so both are
         // dropped, leaving camera then cursorHighlight.
         ASSERT_EQ(e.toggles.size(), 2u);
         EXPECT_EQ(e.toggles[1].kind, ToggleEvent::Kind::cursorHighlight);
     }},
    {"keyEventNeedsDisplay",
     QString(R"({"keyEvents":[{"id":"%1","t":1,"display":"Ctrl+S"},{"id":"%1","t":2},{"t":3,"display":"A"}]})").arg(kIdA),
     [](const RecordingEvents& e) {
         // The second entry lacks display and the third lacks id; each is dropped.
         ASSERT_EQ(e.keyEvents.size(), 1u);
         EXPECT_EQ(e.keyEvents[0].display, "Ctrl+S");
     }},
    {"sceneChangeWithOnlyTime", R"({"sceneChanges":[{"t":1},{"sceneName":"B"},{"t":2,"sceneName":3,"number":1.5,"id":"x"}]})",
     [](const RecordingEvents& e) {
         // Only t is required: the entry without t is dropped. A missing or wrong-typed sceneName
         // becomes "Scene", a non-integer number becomes 0, and id and sceneID are freshly
         // generated and differ from each other.
         ASSERT_EQ(e.sceneChanges.size(), 2u);
         const SceneChangeEvent& s = e.sceneChanges[0];
         EXPECT_EQ(s.t, 1);
         EXPECT_EQ(s.sceneName, "Scene");
         EXPECT_EQ(s.number, 0);
         EXPECT_EQ(s.transitionDuration, 0);
         EXPECT_FALSE(s.id.isNull());
         EXPECT_FALSE(s.sceneID.isNull());
         EXPECT_NE(s.id, s.sceneID);
         EXPECT_EQ(e.sceneChanges[1].sceneName, "Scene");
         EXPECT_EQ(e.sceneChanges[1].number, 0);
     }},
    {"whiteboardFrameCanvasOptionalButStrict",
     R"({"whiteboardFrames":[{"t":1,"rect":{"x":0,"y":0,"width":0.5,"height":0.5}},
                             {"t":2,"rect":{"x":0,"y":0,"width":0.5,"height":0.5},"canvas":null},
                             {"t":3,"rect":{"x":0,"y":0,"width":0.5,"height":0.5},"canvas":"full"},
                             {"t":4}]})",
     [](const RecordingEvents& e) {
         // A canvas that is absent or null reads as empty, a string canvas drops its entry, and so
         // does an entry without rect. An empty canvas is not written back.
         ASSERT_EQ(e.whiteboardFrames.size(), 2u);
         EXPECT_FALSE(e.whiteboardFrames[0].canvas);
         EXPECT_FALSE(e.whiteboardFrames[0].toJson().toObject().contains("canvas"));
     }},
    {"cueArgumentOptionalButStrict",
     R"({"cueEvents":[{"t":1,"kind":"chapter","argument":"Intro","raw":"CHAPTER: Intro"},
                      {"t":2,"kind":"camera","raw":"CAMERA"},
                      {"t":3,"kind":"zoom","argument":5,"raw":"ZOOM"},
                      {"t":4,"kind":"anything","raw":"X"}]})",
     [](const RecordingEvents& e) {
         // An absent argument reads as empty, a numeric one drops its entry, and kind is free text
         // that is kept as written.
         ASSERT_EQ(e.cueEvents.size(), 3u);
         EXPECT_EQ(e.cueEvents[0].argument, QString("Intro"));
         EXPECT_FALSE(e.cueEvents[1].argument);
         EXPECT_EQ(e.cueEvents[2].kind, "anything");
     }},
    {"webcamLayoutLenientInside",
     R"({"webcamLayouts":[{"t":1,"layout":{}},{"t":2},{"t":3,"layout":{"corner":"topLeft","size":"0.3"}},
                          {"t":4,"layout":{"corner":"top","size":0.5}}]})",
     [](const RecordingEvents& e) {
         // An entry without layout is dropped, but inside a layout each bad field defaults alone:
         // corner to bottomRight, size to 0.24. So "top" with size 0.5 gives bottomRight at 0.5.
         ASSERT_EQ(e.webcamLayouts.size(), 3u);
         EXPECT_EQ(e.webcamLayouts[0].layout, (WebcamLayout{Corner::bottomRight, 0.24}));
         EXPECT_EQ(e.webcamLayouts[1].layout, (WebcamLayout{Corner::topLeft, 0.24}));
         EXPECT_EQ(e.webcamLayouts[2].layout, (WebcamLayout{Corner::bottomRight, 0.5}));
     }},
    {"pointerSampleNeedsVisible", R"({"pointerSamples":[{"t":1,"x":0,"y":0,"visible":true},{"t":2,"x":0,"y":0}]})",
     [](const RecordingEvents& e) { EXPECT_EQ(e.pointerSamples.size(), 1u); }},
    {"unsortedListsAreSortedStably",
     R"({"mouseSamples":[{"t":2,"x":0.2,"y":0},{"t":1,"x":0.1,"y":0},{"t":1,"x":0.15,"y":0}],
         "toggles":[{"t":5,"kind":"camera","enabled":true},{"t":2,"kind":"camera","enabled":false}],
         "sceneChanges":[{"t":9},{"t":3}]})",
     [](const RecordingEvents& e) {
         // The two samples at t = 1 keep their file order, 0.1 before 0.15, which shows the sort
         // is stable.
         ASSERT_EQ(e.mouseSamples.size(), 3u);
         EXPECT_EQ(e.mouseSamples[0].x, 0.1);
         EXPECT_EQ(e.mouseSamples[1].x, 0.15);
         EXPECT_EQ(e.mouseSamples[2].x, 0.2);
         EXPECT_EQ(e.toggles[0].t, 2);
         EXPECT_EQ(e.sceneChanges[0].t, 3);
     }},
};

class RecordingEventsReading : public ::testing::TestWithParam<EventsReadCase> {};

TEST_P(RecordingEventsReading, ReadsLeniently) {
    const EventsReadCase& c = GetParam();
    c.check(readEvents(c.json));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingEventsReading, ::testing::ValuesIn(kEventsReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries are read leniently, but a top level that is not an object fails the whole file.
TEST(RecordingEventsFile, TopLevelMustBeAnObject) {
    EXPECT_THROW(RecordingEvents::fromJson(json::parse("[]")), DecodingError);
}

TEST(RecordingEventsFile, EmptyValueWritesAllTenKeys) {
    const QJsonObject o = RecordingEvents{}.toJson().toObject();
    // Keys come out in sorted order, and every list is written even when it is empty.
    EXPECT_EQ(o.keys(), (QStringList{"clicks", "cueEvents", "keyEvents", "keyboardCaptureEnabled", "mouseSamples",
                                     "pointerSamples", "sceneChanges", "toggles", "webcamLayouts", "whiteboardFrames"}));
    EXPECT_EQ(o.value("keyboardCaptureEnabled"), QJsonValue(false));
    EXPECT_EQ(o.value("clicks"), QJsonValue(QJsonArray{}));
}

TEST(RecordingEventsFile, FullValueRoundTrips) {
    // Fills every list with one entry, including a whiteboard frame with a canvas, and sets the
    // keyboard flag, so each field takes part in the round trip.
    RecordingEvents e;
    e.mouseSamples = {{1, 0.1, 0.2}};
    e.clicks = {{QUuid::createUuid(), 1.5, 0.3, 0.4, ClickEvent::Button::right}};
    e.keyEvents = {{QUuid::createUuid(), 2, "Ctrl+Shift+1"}};
    e.toggles = {{3, ToggleEvent::Kind::whiteboard, true}};
    e.whiteboardFrames = {{4, {0.1, 0.1, 0.8, 0.8}, NormalizedRect{0.2, 0.2, 0.6, 0.6}}};
    e.cueEvents = {{5, "show", QString("CHART"), "SHOW CHART"}};
    e.keyboardCaptureEnabled = true;
    e.pointerSamples = {{6, 0.5, 0.5, false}};
    e.sceneChanges = {{QUuid::createUuid(), 7, QUuid::createUuid(), "Demo", 2, 0.35}};
    e.webcamLayouts = {{8, {Corner::topRight, 0.3}}};
    EXPECT_EQ(json::decodeDocument<RecordingEvents>(json::encodeDocument(e)), e);
}

// ---- Per-frame queries -----------------------------------------------------------

using Point = std::optional<NormalizedPoint>;

// Shared by the mouse and pointer tables; each test copies only the list that its query reads.
struct PositionCase {
    std::string_view name;
    std::vector<MouseSample> mouse;
    std::vector<PointerSample> pointer;
    double time;
    Point expected;
};

// Between (1.0; 0.2, 0.2) and (1.2; 0.4, 0.6), t = 1.1 is halfway, giving (0.3, 0.4). Times
// outside the samples are clamped to the first or last sample. With a 0.3 s gap the earlier sample
// is held up to and including the next sample's time. With a 0.00005 s gap the later sample is
// taken, not interpolated: 1.00002 would give 0.28, not 0.4.
const PositionCase kMouseCases[] = {
    {"noSamples", {}, {}, 1, std::nullopt},
    {"interpolatedBetween", {{1.0, 0.2, 0.2}, {1.2, 0.4, 0.6}}, {}, 1.1, NormalizedPoint{0.3, 0.4}},
    {"beforeFirstHeldAtFirst", {{1.0, 0.2, 0.2}, {1.2, 0.4, 0.6}}, {}, 0.5, NormalizedPoint{0.2, 0.2}},
    {"afterLastHeldAtLast", {{1.0, 0.2, 0.2}, {1.2, 0.4, 0.6}}, {}, 5, NormalizedPoint{0.4, 0.6}},
    {"gapOverQuarterHeldAtStart", {{1.0, 0.2, 0.2}, {1.3, 0.4, 0.6}}, {}, 1.15, NormalizedPoint{0.2, 0.2}},
    {"gapOverQuarterHeldUpToNextSample", {{1.0, 0.2, 0.2}, {1.3, 0.4, 0.6}}, {}, 1.3, NormalizedPoint{0.2, 0.2}},
    {"gapOverQuarterAfterNextSample", {{1.0, 0.2, 0.2}, {1.3, 0.4, 0.6}}, {}, 1.3001, NormalizedPoint{0.4, 0.6}},
    {"tinyGapTakesLater", {{1.0, 0.2, 0.2}, {1.00005, 0.4, 0.6}}, {}, 1.00002, NormalizedPoint{0.4, 0.6}},
};

class MousePosition : public ::testing::TestWithParam<PositionCase> {};

void expectPoint(const Point& got, const Point& expected) {
    // ASSERT stops the test when presence differs, so dereferencing got below is reached only when
    // both hold a value.
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (expected) {
        // A tolerance, because interpolated coordinates are floating-point results.
        EXPECT_NEAR(got->x, expected->x, 1e-9);
        EXPECT_NEAR(got->y, expected->y, 1e-9);
    }
}

TEST_P(MousePosition, FollowsTheSamples) {
    const PositionCase& c = GetParam();
    RecordingEvents e;
    e.mouseSamples = c.mouse;
    expectPoint(e.mousePosition(c.time), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MousePosition, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the mouse, there is no pointer before the first sample. A hidden sample removes the
// pointer from its own time on, and the visible sample before it is held, not moved toward the
// hidden one. A lone sample lasts from 3.0 up to, but not at, 3.6. A 0.2 s gap interpolates: at
// 1.1 the result is (0.5, 0.25). A 0.3 s gap holds the first sample.
const PositionCase kPointerCases[] = {
    {"noSamples", {}, {}, 1, std::nullopt},
    {"beforeHideHeld", {}, {{2.0, 0.5, 0.5, true}, {2.1, 0.9, 0.9, false}}, 2.05, NormalizedPoint{0.5, 0.5}},
    {"atHideNone", {}, {{2.0, 0.5, 0.5, true}, {2.1, 0.9, 0.9, false}}, 2.1, std::nullopt},
    {"afterHideNone", {}, {{2.0, 0.5, 0.5, true}, {2.1, 0.9, 0.9, false}}, 2.5, std::nullopt},
    {"singleBeforeNone", {}, {{3.0, 0.5, 0.5, true}}, 2.99, std::nullopt},
    {"singleAtSample", {}, {{3.0, 0.5, 0.5, true}}, 3.0, NormalizedPoint{0.5, 0.5}},
    {"singleJustBeforeLapse", {}, {{3.0, 0.5, 0.5, true}}, 3.599, NormalizedPoint{0.5, 0.5}},
    {"singleLapsed", {}, {{3.0, 0.5, 0.5, true}}, 3.6, std::nullopt},
    {"interpolatedUnderGap", {}, {{1.0, 0.0, 0.0, true}, {1.2, 1.0, 0.5, true}}, 1.1, NormalizedPoint{0.5, 0.25}},
    {"gapAtLeastPointThreeHeld", {}, {{1.0, 0.0, 0.0, true}, {1.3, 1.0, 0.5, true}}, 1.2, NormalizedPoint{0.0, 0.0}},
    {"shownAgainAfterHide", {}, {{1.0, 0.1, 0.1, false}, {1.5, 0.7, 0.7, true}}, 1.6, NormalizedPoint{0.7, 0.7}},
};

class PointerPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PointerPosition, FollowsTheSamples) {
    const PositionCase& c = GetParam();
    RecordingEvents e;
    e.pointerSamples = c.pointer;
    expectPoint(e.pointerPosition(c.time), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerPosition, ::testing::ValuesIn(kPointerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointerTrail, KeepsVisibleSamplesAfterTheLastHideInTheWindow) {
    RecordingEvents e;
    e.pointerSamples = {{1.0, 0.1, 0.1, true}, {1.1, 0.2, 0.2, false}, {1.2, 0.3, 0.3, true}};
    // The window (0.95, 1.25] contains a hide at 1.1, so only the visible sample after it, at 1.2,
    // remains.
    EXPECT_EQ(e.pointerTrail(1.25, 0.3), (std::vector<NormalizedPoint>{{0.3, 0.3}}));
    // The hide has left the window: only the samples after t − L count, and
    // the window excludes its start and includes its end.
    EXPECT_EQ(e.pointerTrail(1.2, 0.2), (std::vector<NormalizedPoint>{{0.3, 0.3}}));
    e.pointerSamples[1].visible = true;
    // With no hide in (1.0, 1.2], both visible samples inside the window come back in time order.
    EXPECT_EQ(e.pointerTrail(1.2, 0.2), (std::vector<NormalizedPoint>{{0.2, 0.2}, {0.3, 0.3}}));
    // The window (0.2, 0.5] holds no sample at all.
    EXPECT_TRUE(e.pointerTrail(0.5, 0.3).empty());
}

struct ClickCase {
    std::string_view name;
    double time;
    std::vector<double> activeTimes;
};

// Clicks at 1.0 and 1.2 with a 0.5 s ripple are active over [t, t + 0.5). At 1.4 both are active
// in time order; at 1.5 the first has just ended and the second is still running.
const ClickCase kClickCases[] = {
    {"beforeAny", 0.5, {}},
    {"startsExactlyNow", 1.0, {1.0}},
    {"overlappingRipples", 1.4, {1.0, 1.2}},
    {"endedExactlyNow", 1.5, {1.2}},
    {"allOver", 3.0, {}},
};

class ClicksActive : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClicksActive, HalfOpenRippleWindow) {
    const ClickCase& c = GetParam();
    RecordingEvents e;
    for (double t : {1.0, 1.2})
        e.clicks.push_back({QUuid::createUuid(), t, 0.5, 0.5, ClickEvent::Button::left});
    std::vector<double> got;
    for (const ClickEvent& click : e.clicksActiveAt(c.time, 0.5))
        got.push_back(click.t);
    EXPECT_EQ(got, c.activeTimes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClicksActive, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ToggleCase {
    std::string_view name;
    ToggleEvent::Kind kind;
    double time;
    bool expected;
};

// Each query returns the enabled flag of the latest toggle of its kind at or before the time, or
// the initial value true. So camera is false from 2.0 through 4.999 and true from 5.0, while
// whiteboard, which has no toggles, stays true.
const ToggleCase kToggleCases[] = {
    {"cameraBeforeFirst", ToggleEvent::Kind::camera, 1.9, true},
    {"cameraOffAtTwo", ToggleEvent::Kind::camera, 2.0, false},
    {"cameraStillOff", ToggleEvent::Kind::camera, 4.999, false},
    {"cameraOnAtFive", ToggleEvent::Kind::camera, 5.0, true},
    {"otherKindKeepsInitial", ToggleEvent::Kind::whiteboard, 6.0, true},
    {"cursorHighlightOwnToggle", ToggleEvent::Kind::cursorHighlight, 3.5, false},
};

class ToggleState : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleState, LatestToggleOfItsKind) {
    const ToggleCase& c = GetParam();
    RecordingEvents e;
    e.toggles = {{2, ToggleEvent::Kind::camera, false},
                 {3, ToggleEvent::Kind::cursorHighlight, false},
                 {5, ToggleEvent::Kind::camera, true}};
    EXPECT_EQ(e.toggleState(c.kind, c.time, true), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToggleState, ::testing::ValuesIn(kToggleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file written out of order (hand-edited, or by a faulty writer) must still
// give the answers of the ordered file: reading sorts every list.
TEST(RecordingEventsUnsortedFile, QueriesAnswerAsForTheSortedFile) {
    const RecordingEvents e = readEvents(R"({
        "mouseSamples":[{"t":1.2,"x":0.4,"y":0.6},{"t":1.0,"x":0.2,"y":0.2}],
        "pointerSamples":[{"t":2.1,"x":0.9,"y":0.9,"visible":false},{"t":2.0,"x":0.5,"y":0.5,"visible":true}],
        "toggles":[{"t":5,"kind":"camera","enabled":true},{"t":2,"kind":"camera","enabled":false}]
    })");
    // Halfway between the two reordered mouse samples gives (0.3, 0.4), as in the sorted table.
    expectPoint(e.mousePosition(1.1), NormalizedPoint{0.3, 0.4});
    expectPoint(e.pointerPosition(2.05), NormalizedPoint{0.5, 0.5});
    expectPoint(e.pointerPosition(2.2), std::nullopt);
    // At t = 3 the toggle at 2 applies; at t = 6 the toggle at 5 turns camera on even though the
    // initial value is false.
    EXPECT_FALSE(e.toggleState(ToggleEvent::Kind::camera, 3, true));
    EXPECT_TRUE(e.toggleState(ToggleEvent::Kind::camera, 6, false));
}

TEST(RecordingEventsQueries, NonFiniteTimesDoNotCrash) {
    RecordingEvents e;
    e.mouseSamples = {{1.0, 0.2, 0.2}, {1.2, 0.4, 0.6}};
    e.pointerSamples = {{1.0, 0.2, 0.2, true}};
    const double nan = std::nan("");
    // With NaN the mouse query still yields some point, while the pointer and the trail give
    // nothing; only presence is checked.
    EXPECT_TRUE(e.mousePosition(nan).has_value());
    EXPECT_FALSE(e.pointerPosition(nan).has_value());
    EXPECT_TRUE(e.pointerTrail(nan, 1).empty());
}

}  // namespace

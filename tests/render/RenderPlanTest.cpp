/*
 * Checks RenderPlan's time queries (whiteboard frames under toggles, cursor highlight, the
 * scene-change dip, captions, key badges, annotations per capture source) and the free function
 * outputSize. Small builders fill in only the event fields each test needs and leave the rest at
 * their defaults. shownText and shownSample turn an optional result into a plain value, so a whole
 * table of times can be checked with EXPECT_EQ. Several tests copy one plan and change a single
 * setting, to show that the setting alone hides the result.
 */
#include "render/RenderPlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rendivo {
namespace {

ToggleEvent toggle(double t, ToggleEvent::Kind kind, bool enabled) {
    ToggleEvent e;
    e.t = t;
    e.kind = kind;
    e.enabled = enabled;
    return e;
}

// Every sample has the same rectangle, so only t tells them apart, and t is what shownSample
// reports.
WhiteboardFrameSample frameSample(double t) {
    WhiteboardFrameSample s;
    s.t = t;
    s.rect = NormalizedRect{0.1, 0.1, 0.5, 0.5};
    return s;
}

SceneChangeEvent sceneChange(double t, double transition) {
    SceneChangeEvent e;
    e.t = t;
    e.transitionDuration = transition;
    return e;
}

CaptionSegment captionSegment(double start, double end, const char* text) {
    CaptionSegment c;
    c.start = start;
    c.end = end;
    c.text = QString::fromUtf8(text);
    return c;
}

KeyEvent keyPress(double t, const char* display) {
    KeyEvent e;
    e.t = t;
    e.display = QString::fromUtf8(display);
    return e;
}

// The text a query shows at a time, or "none".
template <typename Shown, typename Text>
std::string shownText(const std::optional<Shown>& shown, Text Shown::*text) {
    // The member pointer picks which QString field to show. Converting to std::string gives
    // readable gtest output when a check fails.
    return shown ? ((*shown).*text).toStdString() : "none";
}

// The frame sample's `t` the plan shows at a time, or -1 for none.
double shownSample(const RenderPlan& plan, double time) {
    const std::optional<WhiteboardFrameSample> sample = plan.whiteboardFrame(time);
    // -1 can serve as "nothing shown" because every sample time used here is positive.
    return sample ? sample->t : -1;
}

RenderPlan toggledWhiteboardPlan(std::vector<ToggleEvent> toggles) {
    RenderPlan plan;
    plan.whiteboardTrackID = 5;
    plan.events.toggles = std::move(toggles);
    // Samples at 1, 4 and 6 let the tables check that the latest sample at or before the time is
    // chosen.
    plan.events.whiteboardFrames = {frameSample(1), frameSample(4), frameSample(6)};
    return plan;
}

TEST(RenderPlanTest, WhiteboardShowsOnlyWhileSwitchedOn) {
    using K = ToggleEvent::Kind;
    // With no toggles nothing shows, even exactly at a sample time, so the whiteboard starts
    // switched off.
    const RenderPlan neverToggled = toggledWhiteboardPlan({});
    for (double t : {0.0, 1.0, 5.0, 100.0})
        EXPECT_EQ(shownSample(neverToggled, t), -1) << t;

    // Toggles of other kinds in between are passed over.
    const RenderPlan plan = toggledWhiteboardPlan(
        {toggle(2, K::camera, false), toggle(3, K::whiteboard, true), toggle(5, K::cursorHighlight, false),
         toggle(8, K::whiteboard, false)});
    // It is switched on at 3, and the latest sample by then is t 1. At 5.5 that is t 4, and at
    // 7.999 it is t 6. From 8 it is off again. The camera toggle at 2 and the highlight toggle at
    // 5 change nothing.
    const std::pair<double, double> expected[] = {
        {2.999, -1}, {3, 1}, {4, 4}, {5.5, 4}, {6, 6}, {7.999, 6}, {8, -1}, {20, -1}};
    for (const auto& [time, sample] : expected)
        EXPECT_EQ(shownSample(plan, time), sample) << time;

    RenderPlan disabled = plan;
    disabled.whiteboard.enabled = false;
    // The whiteboard setting being off hides the frame even though the toggles have it on at 5.
    EXPECT_EQ(shownSample(disabled, 5), -1);
    RenderPlan withoutTrack = plan;
    withoutTrack.whiteboardTrackID.reset();
    EXPECT_EQ(shownSample(withoutTrack, 5), -1);
    RenderPlan samplesLater = toggledWhiteboardPlan({toggle(0, K::whiteboard, true)});
    samplesLater.events.whiteboardFrames = {frameSample(4)};
    // It is on from 0, but no sample comes at or before 3.5, so nothing shows; an empty sample
    // list gives the same result.
    EXPECT_EQ(shownSample(samplesLater, 3.5), -1);
    samplesLater.events.whiteboardFrames.clear();
    EXPECT_EQ(shownSample(samplesLater, 3.5), -1);
}

TEST(RenderPlanTest, CursorHighlightFollowsSettingAndToggles) {
    using K = ToggleEvent::Kind;
    RenderPlan plan;
    // A default plan has the highlight on at any time.
    for (double t : {0.0, 50.0})
        EXPECT_TRUE(plan.cursorHighlightOn(t)) << t;
    plan.cursor.highlightEnabled = false;
    EXPECT_FALSE(plan.cursorHighlightOn(0));

    plan.cursor.highlightEnabled = true;
    plan.events.toggles = {toggle(2, K::cursorHighlight, false), toggle(3, K::whiteboard, true),
                           toggle(6, K::cursorHighlight, true)};
    // Each switch takes effect exactly at its own time: off from 2, on again from 6. The
    // whiteboard toggle at 3 is passed over.
    const std::pair<double, bool> expected[] = {{1.999, true}, {2, false}, {5.999, false}, {6, true}};
    for (const auto& [time, on] : expected)
        EXPECT_EQ(plan.cursorHighlightOn(time), on) << time;
    plan.cursor.highlightEnabled = false;
    // With the setting off, the highlight stays off even after the toggle at 6 that switches it
    // back on.
    EXPECT_FALSE(plan.cursorHighlightOn(7));
}

struct WeightCase {
    const char* name;
    std::vector<SceneChangeEvent> changes;
    double time;
    double weight;
};

// The expected weights follow a triangle: 1 at the change, falling to 0 at half the transition on
// each side. For 0.6 that half is 0.3, so 10.15 gives 1 − 0.15/0.3 = 0.5. In the overlap at 10.1,
// the first change gives 1 − 0.1/0.3 = 2/3 and the second gives 1 − 0.2/0.5 = 0.6; the larger one
// wins.
const WeightCase kWeightCases[] = {
    {"onTheChange", {sceneChange(10, 0.6)}, 10, 1},
    {"halfwayOut", {sceneChange(10, 0.6)}, 10.15, 0.5},
    {"halfwayIn", {sceneChange(10, 0.6)}, 9.85, 0.5},
    {"startOfTheDip", {sceneChange(10, 0.6)}, 9.7, 0},
    {"endOfTheDip", {sceneChange(10, 0.6)}, 10.3, 0},
    {"farAway", {sceneChange(10, 0.6)}, 2, 0},
    {"instantSwitchAddsNothing", {sceneChange(10, 0)}, 10, 0},
    {"instantSwitchPassedOver", {sceneChange(9.9, 0), sceneChange(10, 0.6)}, 10, 1},
    {"strongerOfTwoOverlapping", {sceneChange(10, 0.6), sceneChange(10.3, 1.0)}, 10.1, 2.0 / 3.0},
    {"nextChangeStrongerAtItsCentre", {sceneChange(10, 0.6), sceneChange(10.3, 1.0)}, 10.3, 1},
};

class RenderPlanWeightTest : public testing::TestWithParam<WeightCase> {};

TEST_P(RenderPlanWeightTest, DipsToBlackAroundSceneChanges) {
    const WeightCase& c = GetParam();
    RenderPlan plan;
    plan.events.sceneChanges = c.changes;
    EXPECT_NEAR(plan.sceneTransitionWeight(c.time), c.weight, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderPlanWeightTest, testing::ValuesIn(kWeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderPlanTest, CaptionShownFromStartUntilBeforeEnd) {
    RenderPlan plan;
    plan.captions = {captionSegment(2, 4, "first"), captionSegment(3, 5, "overlapping")};
    plan.renderCaptions = true;
    // The captions overlap from 3 to 4, and the one that started first stays shown there. An end
    // time is exclusive, so at 4 the second caption takes over, and at 5 nothing shows.
    const std::pair<double, const char*> expected[] = {
        {1.999, "none"}, {2, "first"}, {3.5, "first"}, {3.999, "first"}, {4, "overlapping"}, {5, "none"}};
    for (const auto& [time, text] : expected)
        EXPECT_EQ(shownText(plan.caption(time), &CaptionSegment::text), text) << time;
    plan.renderCaptions = false;
    EXPECT_FALSE(plan.caption(3));
}

TEST(RenderPlanTest, NewerKeyPressReplacesTheOlderBadge) {
    RenderPlan plan;
    plan.keyboard.displayDuration = 1.2;
    plan.events.keyEvents = {keyPress(1.0, "Ctrl+C"), keyPress(1.3, "Ctrl+V"), keyPress(5.0, "Enter")};
    // Each badge lasts 1.2 s unless a newer press replaces it. Ctrl+V from 1.3 lasts until 2.5,
    // with the end exclusive, and Enter from 5.0 is gone at 6.2.
    const std::pair<double, const char*> expected[] = {{0.999, "none"}, {1.0, "Ctrl+C"}, {1.299, "Ctrl+C"},
                                                       {1.3, "Ctrl+V"}, {2.499, "Ctrl+V"}, {2.5, "none"},
                                                       {5.0, "Enter"}, {6.2, "none"}};
    for (const auto& [time, display] : expected)
        EXPECT_EQ(shownText(plan.keyEvent(time), &KeyEvent::display), display) << time;
    plan.keyboard.enabled = false;
    EXPECT_FALSE(plan.keyEvent(1.0));
}

TEST(RenderPlanTest, AnnotationsFollowTheActiveSource) {
    CaptureSourceChange first;
    first.t = 0;
    CaptureSourceChange second;
    second.t = 10;
    LiveAnnotationItem onFirst;
    onFirst.t = 1;
    onFirst.sourceID = first.id;
    LiveAnnotationItem onSecond;
    onSecond.t = 11;
    onSecond.sourceID = second.id;
    LiveAnnotationItem everywhere;
    // This item never sets sourceID, so it stays at the default and is shown whichever source is
    // active.
    everywhere.t = 2;

    RenderPlan plan;
    plan.sources = {first, second};
    plan.annotations = LiveAnnotationDocument{1, {onFirst, onSecond, everywhere}, {}};
    // The first source is active from 0 and the second from 10. Items keep the order they have in
    // the document.
    EXPECT_EQ(plan.annotationsAt(5), (std::vector<LiveAnnotationItem>{onFirst, everywhere}));
    EXPECT_EQ(plan.annotationsAt(12), (std::vector<LiveAnnotationItem>{onSecond, everywhere}));

    // Without a source list every item counts.
    RenderPlan withoutSources = plan;
    withoutSources.sources.clear();
    // With no source list, all three items count at 12, including the one bound to the first
    // source.
    EXPECT_EQ(withoutSources.annotationsAt(12).size(), 3u);

    RenderPlan disabled = plan;
    disabled.annotationSettings.enabled = false;
    EXPECT_TRUE(disabled.annotationsAt(12).empty());
    RenderPlan emptyDocument = plan;
    emptyDocument.annotations = LiveAnnotationDocument{};
    EXPECT_TRUE(emptyDocument.annotationsAt(12).empty());
    RenderPlan noDocument = plan;
    noDocument.annotations.reset();
    // An empty document and no document at all both give nothing.
    EXPECT_TRUE(noDocument.annotationsAt(12).empty());
}

struct SizeCase {
    const char* name;
    ExportResolution resolution;
    int width;
    int height;
    QSizeF expected;
};

// At 1080 the height becomes 1080 and the width follows the aspect ratio. For example,
// 2880·1080/1800 = 1728, and 3024·1080/1964 ≈ 1662.9 rounds to 1663, then is cut to the even 1662.
// A smaller source is only cut to even. An unknown size gives 1920×1080, and each side is at least
// 2.
const SizeCase kSizeCases[] = {
    {"tallerSourceBroughtTo1080", ExportResolution::p1080, 2880, 1800, {1728, 1080}},
    {"roundedThenCutToEven", ExportResolution::p1080, 3024, 1964, {1662, 1080}},
    {"exact1080Kept", ExportResolution::p1080, 1920, 1080, {1920, 1080}},
    {"unknownHeightGivesFullHd", ExportResolution::p1080, 0, 0, {1920, 1080}},
    {"smallerSourceKeptEven", ExportResolution::p1080, 1279, 719, {1278, 718}},
    {"narrowTallSourceAtLeastTwoWide", ExportResolution::p1080, 1, 4000, {2, 1080}},
    {"sourceCutToEven", ExportResolution::source, 1279, 719, {1278, 718}},
    {"sourceTinyRaisedToTwo", ExportResolution::source, 1, 1, {2, 2}},
    {"sourceLargeKept", ExportResolution::source, 3024, 1964, {3024, 1964}},
    {"sourceUnknownRaisedToTwo", ExportResolution::source, 0, 0, {2, 2}},
};

class RenderPlanOutputSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(RenderPlanOutputSizeTest, GivesEvenRenderSize) {
    const SizeCase& c = GetParam();
    CaptureSourceInfo source;
    source.pixelWidth = c.width;
    source.pixelHeight = c.height;
    EXPECT_EQ(outputSize(c.resolution, source), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderPlanOutputSizeTest, testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo

/*
 * Tests ZoomEngine at its three stages: focuses, which turns clicks and markers into clamped,
 * sorted points of interest; segments, which groups focuses separated by less than a transition
 * plus the minimum gap; and timeline, which turns everything into keyframes and segments. Two
 * tables drive parameterised tests, a few hand-built focus lists check grouping, and a seeded
 * random run checks keyframe spacing for any input.
 */
#include "render/ZoomEngine.h"

#include "ZoomFrame.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace rendivo {
namespace {

// Feeds NaN times and coordinates to check that they are dropped or clamped.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

ClickEvent click(double t, double x, double y) {
    ClickEvent c;
    c.t = t;
    c.x = x;
    c.y = y;
    return c;
}

// Without a scale or hold the focus takes the settings' strength 1.8 and marker hold 3.5, as the
// focus table shows.
ZoomMarker marker(double time, double x, double y, std::optional<double> scale = std::nullopt,
                  std::optional<double> hold = std::nullopt) {
    ZoomMarker m;
    m.time = time;
    m.center = NormalizedPoint{x, y};
    m.scale = scale;
    m.holdDuration = hold;
    return m;
}

// Defaults: strength 1.8, hold 2.4, transition 0.7, marker hold 3.5, gap 1.
ZoomSettings settingsWith(double transition = 0.7, double minimumGap = 1.0, bool autoZoom = true) {
    ZoomSettings s;
    s.transitionDuration = transition;
    s.minimumGap = minimumGap;
    s.autoZoomEnabled = autoZoom;
    return s;
}

using rendivo::test::ZoomFrame;

// An expected segment's start, end and whether a marker made it manual.
struct Span {
    double start;
    double end;
    bool isManual;
};

struct TimelineCase {
    const char* name;
    std::vector<ClickEvent> clicks;
    std::vector<ZoomMarker> markers;
    ZoomSettings settings;
    double duration;
    std::vector<ZoomFrame> keyframes;
    std::vector<Span> segments;
};

// half = 0.5 / 1.8: a centre at 1.8 is clamped into [0.2778, 0.7222].
const double kHalf = 0.5 / 1.8;

// A click at 5 with transition 0.7 starts the zoom-in at 4.755, 0.35 of a transition earlier,
// reaches 1.8 at 5.455, holds to 7.4 (5 + 2.4) and is back to 1 at 8.1; its centre 0.1, 0.95 is
// clamped to kHalf and 1 − kHalf. The zero-transition case likewise starts 0.035 before the click,
// as for a transition of 0.1.
const TimelineCase kTimelineCases[] = {
    {"oneClickZoomsInHoldsAndOut",
     {click(5.0, 0.1, 0.95)}, {}, settingsWith(), 60,
     {{4.755, kHalf, 1 - kHalf, 1}, {5.455, kHalf, 1 - kHalf, 1.8}, {7.4, kHalf, 1 - kHalf, 1.8}, {8.1, kHalf, 1 - kHalf, 1}},
     {{4.755, 8.1, false}}},
    {"clickNearTheStartZoomsInFromZero",
     {click(0.1, 0.5, 0.5)}, {}, settingsWith(), 60,
     {{0, 0.5, 0.5, 1}, {0.7, 0.5, 0.5, 1.8}, {2.5, 0.5, 0.5, 1.8}, {3.2, 0.5, 0.5, 1}},
     {{0, 3.2, false}}},
    {"zeroTransitionActsAsATenth",
     {click(5.0, 0.5, 0.5)}, {}, settingsWith(0), 60,
     {{4.965, 0.5, 0.5, 1}, {5.065, 0.5, 0.5, 1.8}, {7.4, 0.5, 0.5, 1.8}, {7.5, 0.5, 0.5, 1}},
     {{4.965, 7.5, false}}},
    // The zoom-out starts at the duration, before the zoom-in ends, so it
    // merges into the zoom-in's last keyframe; the segment ends T after it.
    {"focusNearTheEndZoomsOutByTheDuration",
     {click(9.8, 0.5, 0.5)}, {}, settingsWith(), 10,
     {{9.555, 0.5, 0.5, 1}, {10.255, 0.5, 0.5, 1.8}, {10.7, 0.5, 0.5, 1}},
     {{9.555, 10.7, false}}},
    {"twoCloseClicksShareOneZoomWithoutAMove",
     {click(5.0, 0.5, 0.5), click(5.5, 0.52, 0.49)}, {}, settingsWith(), 60,
     {{4.755, 0.5, 0.5, 1}, {5.455, 0.5, 0.5, 1.8}, {7.9, 0.5, 0.5, 1.8}, {8.6, 0.5, 0.5, 1}},
     {{4.755, 8.6, false}}},
    {"distantClickMovesTheFraming",
     {click(5.0, 0.3, 0.3), click(6.0, 0.7, 0.7)}, {}, settingsWith(), 60,
     {{4.755, 0.3, 0.3, 1}, {5.455, 0.3, 0.3, 1.8}, {5.86, 0.3, 0.3, 1.8}, {6.49, 0.7, 0.7, 1.8},
      {8.4, 0.7, 0.7, 1.8}, {9.1, 0.7, 0.7, 1}},
     {{4.755, 9.1, false}}},
    {"clickDuringAMarkerOnlyExtendsItsHold",
     {click(4.0, 0.8, 0.8)}, {marker(2.0, 0.3, 0.3, 2.0, 3.0)}, settingsWith(), 60,
     {{1.755, 0.3, 0.3, 1}, {2.455, 0.3, 0.3, 2}, {6.4, 0.3, 0.3, 2}, {7.1, 0.3, 0.3, 1}},
     {{1.755, 7.1, true}}},
    {"markerAtScaleOneIsCentred",
     {}, {marker(3.0, 0.2, 0.9, 1.0)}, settingsWith(), 60,
     {{2.755, 0.5, 0.5, 1}, {3.455, 0.5, 0.5, 1}, {6.5, 0.5, 0.5, 1}, {7.2, 0.5, 0.5, 1}},
     {{2.755, 7.2, true}}},
    {"markerWithoutScaleTakesTheStrength",
     {}, {marker(3.0, 0.5, 0.5)}, settingsWith(), 60,
     {{2.755, 0.5, 0.5, 1}, {3.455, 0.5, 0.5, 1.8}, {6.5, 0.5, 0.5, 1.8}, {7.2, 0.5, 0.5, 1}},
     {{2.755, 7.2, true}}},
    // Without a minimum gap the second zoom-in begins before the first
    // zoom-out ends: its first keyframe hands its centre to that one.
    {"adjacentZoomsShareTheirMeetingKeyframe",
     {click(5.0, 0.3, 0.3), click(8.2, 0.7, 0.7)}, {}, settingsWith(0.7, 0.0), 60,
     {{4.755, 0.3, 0.3, 1}, {5.455, 0.3, 0.3, 1.8}, {7.4, 0.3, 0.3, 1.8}, {8.1, 0.7, 0.7, 1},
      {8.655, 0.7, 0.7, 1.8}, {10.6, 0.7, 0.7, 1.8}, {11.3, 0.7, 0.7, 1}},
     {{4.755, 8.1, false}, {7.955, 11.3, false}}},
    {"farApartClicksMakeTwoZooms",
     {click(5.0, 0.5, 0.5), click(20.0, 0.5, 0.5)}, {}, settingsWith(), 60,
     {{4.755, 0.5, 0.5, 1}, {5.455, 0.5, 0.5, 1.8}, {7.4, 0.5, 0.5, 1.8}, {8.1, 0.5, 0.5, 1},
      {19.755, 0.5, 0.5, 1}, {20.455, 0.5, 0.5, 1.8}, {22.4, 0.5, 0.5, 1.8}, {23.1, 0.5, 0.5, 1}},
     {{4.755, 8.1, false}, {19.755, 23.1, false}}},
    {"clicksIgnoredWithAutoZoomOff",
     {click(5.0, 0.5, 0.5)}, {marker(20.0, 0.5, 0.5)}, settingsWith(0.7, 1.0, false), 60,
     {{19.755, 0.5, 0.5, 1}, {20.455, 0.5, 0.5, 1.8}, {23.5, 0.5, 0.5, 1.8}, {24.2, 0.5, 0.5, 1}},
     {{19.755, 24.2, true}}},
};

class ZoomEngineTimelineTest : public testing::TestWithParam<TimelineCase> {};

// Times and centres must match within 1e-9 and scales exactly, and the timeline's value at each
// keyframe time must be that keyframe.
TEST_P(ZoomEngineTimelineTest, PlansKeyframesAndSegments) {
    const TimelineCase& c = GetParam();
    const ZoomTimeline timeline = ZoomEngine::timeline(c.clicks, c.markers, c.settings, c.duration);

    ASSERT_EQ(timeline.keyframes().size(), c.keyframes.size());
    for (size_t i = 0; i < c.keyframes.size(); ++i) {
        const ZoomKeyframe& k = timeline.keyframes()[i];
        EXPECT_NEAR(k.time, c.keyframes[i].time, 1e-9) << "keyframe " << i;
        EXPECT_NEAR(k.center.x, c.keyframes[i].x, 1e-9) << "keyframe " << i;
        EXPECT_NEAR(k.center.y, c.keyframes[i].y, 1e-9) << "keyframe " << i;
        EXPECT_DOUBLE_EQ(k.scale, c.keyframes[i].scale) << "keyframe " << i;
        EXPECT_EQ(timeline.value(k.time), (ZoomTimeline::Value{k.center, k.scale})) << "keyframe " << i;
    }
    ASSERT_EQ(timeline.segments().size(), c.segments.size());
    for (size_t i = 0; i < c.segments.size(); ++i) {
        EXPECT_NEAR(timeline.segments()[i].start, c.segments[i].start, 1e-9) << "segment " << i;
        EXPECT_NEAR(timeline.segments()[i].end, c.segments[i].end, 1e-9) << "segment " << i;
        EXPECT_EQ(timeline.segments()[i].isManual, c.segments[i].isManual) << "segment " << i;
    }
}

// Each case is named by its name field, so a failure shows which case broke.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomEngineTimelineTest, testing::ValuesIn(kTimelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The identifier joins start, end and the manual flag with hyphens, here 4.755, 8.1 and false.
TEST(ZoomEngineTest, OneClickSegmentHasItsExactIdentifier) {
    const ZoomTimeline timeline = ZoomEngine::timeline({click(5.0, 0.4, 0.6)}, {}, settingsWith(), 60);
    ASSERT_EQ(timeline.segments().size(), 1u);
    EXPECT_EQ(timeline.segments()[0].identifier().toStdString(), "4.755-8.1-false");
}

// The empty timeline is the centre at scale 1 at every time; a zero duration leaves even a marker
// at 0 with nothing to show.
TEST(ZoomEngineTest, NothingToFocusOnIsTheEmptyTimeline) {
    const std::vector<ClickEvent> clicks{click(5.0, 0.3, 0.3)};
    const ZoomTimeline autoOff = ZoomEngine::timeline(clicks, {}, settingsWith(0.7, 1.0, false), 60);
    EXPECT_EQ(autoOff, ZoomTimeline::empty());
    for (double t : {0.0, 5.0, 7.0, 60.0})
        EXPECT_EQ(autoOff.value(t), (ZoomTimeline::Value{{0.5, 0.5}, 1})) << t;
    EXPECT_EQ(ZoomEngine::timeline(clicks, {marker(0, 0.3, 0.3)}, settingsWith(), 0), ZoomTimeline::empty());
}

// Expected focuses give time, centre, scale, hold and whether a marker made them, in that order.
struct FocusCase {
    const char* name;
    std::vector<ClickEvent> clicks;
    std::vector<ZoomMarker> markers;
    bool autoZoom;
    std::vector<ZoomEngine::Focus> expected;
};

// With a 10 s output: a NaN x becomes 0 and y 1.5 clamps to 1; markers at −0.1, 10.1 or a NaN time
// are dropped while 0 and 10 are kept; clicks outside the time or the unit square are dropped
// rather than clamped; results sort by time with a marker before a click at the same time.
const FocusCase kFocusCases[] = {
    {"markerDefaultsFromSettings", {}, {marker(2, 0.4, 0.6)}, true, {{2, {0.4, 0.6}, 1.8, 3.5, true}}},
    {"markerOwnScaleAndHold", {}, {marker(2, 0.4, 0.6, 2.5, 1.0)}, true, {{2, {0.4, 0.6}, 2.5, 1.0, true}}},
    {"markerCentreClampedAndNaNIsZero", {}, {marker(2, kNaN, 1.5)}, true, {{2, {0, 1}, 1.8, 3.5, true}}},
    {"markersOutsideTheOutputDropped", {}, {marker(-0.1, 0.5, 0.5), marker(10.1, 0.5, 0.5), marker(kNaN, 0.5, 0.5)}, true, {}},
    {"markersOnBothEndsKept", {}, {marker(10, 0.5, 0.5), marker(0, 0.5, 0.5)}, true,
     {{0, {0.5, 0.5}, 1.8, 3.5, true}, {10, {0.5, 0.5}, 1.8, 3.5, true}}},
    {"clickBecomesAnAutomaticFocus", {click(3, 0.2, 0.8)}, {}, true, {{3, {0.2, 0.8}, 1.8, 2.4, false}}},
    {"clicksOutsideTimeOrCanvasDropped",
     {click(-1, 0.5, 0.5), click(11, 0.5, 0.5), click(3, 1.01, 0.5), click(3, 0.5, -0.01), click(3, kNaN, 0.5)}, {}, true, {}},
    {"clicksIgnoredWithAutoZoomOff", {click(3, 0.5, 0.5)}, {}, false, {}},
    {"equalTimesKeepMarkersFirst", {click(4, 0.1, 0.1), click(2, 0.2, 0.2)}, {marker(4, 0.3, 0.3)}, true,
     {{2, {0.2, 0.2}, 1.8, 2.4, false}, {4, {0.3, 0.3}, 1.8, 3.5, true}, {4, {0.1, 0.1}, 1.8, 2.4, false}}},
};

class ZoomEngineFocusTest : public testing::TestWithParam<FocusCase> {};

TEST_P(ZoomEngineFocusTest, SelectsAndSortsFocuses) {
    const FocusCase& c = GetParam();
    EXPECT_EQ(ZoomEngine::focuses(c.clicks, c.markers, settingsWith(0.7, 1.0, c.autoZoom), 10), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomEngineFocusTest, testing::ValuesIn(kFocusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The manual focus holds 2 to 5; the early click ends at 3, inside it, and the late click ends at
// 6.4, so the hold grows to 4.4 and neither click stays as a focus, leaving the marker and the
// later marker.
TEST(ZoomEngineTest, ClickJoiningAManualSegmentOnlyLengthensItsHold) {
    const ZoomEngine::Focus manual{2, {0.3, 0.3}, 2, 3, true};
    const ZoomEngine::Focus lateClick{4, {0.8, 0.8}, 1.8, 2.4, false};
    const ZoomEngine::Focus earlyClick{2.5, {0.8, 0.8}, 1.8, 0.5, false};
    const ZoomEngine::Focus laterMarker{5, {0.6, 0.6}, 2, 1, true};

    const auto grouped = ZoomEngine::segments({manual, earlyClick, lateClick, laterMarker}, settingsWith());
    ASSERT_EQ(grouped.size(), 1u);
    ASSERT_EQ(grouped[0].focuses.size(), 2u);
    EXPECT_TRUE(grouped[0].isManual);
    EXPECT_DOUBLE_EQ(grouped[0].focuses[0].hold, 4.4);  // covers the late click: 4 + 2.4 − 2
    EXPECT_EQ(grouped[0].focuses[1], laterMarker);
}

// A marker joining a click's group keeps both focuses and marks the whole segment manual.
TEST(ZoomEngineTest, MarkerJoiningAnAutomaticSegmentMakesItManual) {
    const ZoomEngine::Focus clickFocus{2, {0.3, 0.3}, 1.8, 2.4, false};
    const ZoomEngine::Focus markerFocus{3, {0.6, 0.6}, 2, 1, true};
    const auto grouped = ZoomEngine::segments({clickFocus, markerFocus}, settingsWith());
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped[0].focuses, (std::vector<ZoomEngine::Focus>{clickFocus, markerFocus}));
    EXPECT_TRUE(grouped[0].isManual);
}

TEST(ZoomEngineTest, SegmentGapIsTransitionPlusMinimumGap) {
    // Holds end at 4.4 and 8.5; the gap of 0.7 + 1.0 reaches 6.1 and 10.2.
    const ZoomEngine::Focus first{2, {0.5, 0.5}, 1.8, 2.4, false};
    // Exactly at 6.1 joins the first group; the hold then reaches 8.5, so 10.3 lies past 10.2 and
    // starts a second group.
    const ZoomEngine::Focus onTheEdge{6.1, {0.5, 0.5}, 1.8, 2.4, false};
    const ZoomEngine::Focus past{10.3, {0.5, 0.5}, 1.8, 2.4, false};
    const auto grouped = ZoomEngine::segments({first, onTheEdge, past}, settingsWith());
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].focuses.size(), 2u);
    EXPECT_EQ(grouped[1].focuses, std::vector<ZoomEngine::Focus>{past});
}

// Whatever the input, keyframes rise strictly and lie more than 1 ms apart.
TEST(ZoomEngineTest, KeyframesNeverLieWithinAMillisecond) {
    // A fixed seed makes every run repeat, so a failure names a run that can be replayed.
    std::mt19937 random(20261212);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int run = 0; run < 300; ++run) {
        const double duration = 1 + unit(random) * 30;
        std::vector<ClickEvent> clicks;
        std::vector<ZoomMarker> markers;
        const int count = 1 + static_cast<int>(unit(random) * 12);
        for (int i = 0; i < count; ++i) {
            if (unit(random) < 0.3)
                markers.push_back(marker(unit(random) * duration, unit(random), unit(random), 0.5 + unit(random) * 3,
                                         unit(random) * 2));
            else
                clicks.push_back(click(unit(random) * duration, unit(random), unit(random)));
        }
        // Half the runs have no minimum gap, letting zooms overlap and their keyframes meet.
        ZoomSettings settings = settingsWith(unit(random) * 1.2, unit(random) < 0.5 ? 0 : unit(random) * 2);
        settings.holdDuration = unit(random) * 3;
        settings.strength = 1 + unit(random) * 2;

        const ZoomTimeline timeline = ZoomEngine::timeline(clicks, markers, settings, duration);
        const auto& keyframes = timeline.keyframes();
        for (size_t i = 1; i < keyframes.size(); ++i)
            ASSERT_GT(keyframes[i].time - keyframes[i - 1].time, ZoomTimeline::kMergeWindow) << "run " << run << " at " << i;
    }
}

}  // namespace
}  // namespace rendivo

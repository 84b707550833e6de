#include "render/ZoomTimeline.h"

#include "ZoomFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rendivo {
namespace {

using rendivo::test::ZoomFrame;

ZoomTimeline timelineOf(const std::vector<ZoomFrame>& frames) {
    ZoomTimeline timeline;
    for (const ZoomFrame& f : frames)
        timeline.appendKeyframe(f.time, NormalizedPoint{f.x, f.y}, f.scale);
    return timeline;
}

// What the halving search must find, written as the obvious linear walk.
ZoomTimeline::Value linearValue(const std::vector<ZoomKeyframe>& keyframes, double time) {
    if (time <= keyframes.front().time)
        return {keyframes.front().center, keyframes.front().scale};
    for (size_t i = 1; i < keyframes.size(); ++i) {
        const ZoomKeyframe& a = keyframes[i - 1];
        const ZoomKeyframe& b = keyframes[i];
        if (time < b.time) {
            const double u = (time - a.time) / (b.time - a.time);
            const double w = 6 * std::pow(u, 5) - 15 * std::pow(u, 4) + 10 * std::pow(u, 3);
            return {NormalizedPoint{a.center.x + w * (b.center.x - a.center.x), a.center.y + w * (b.center.y - a.center.y)},
                    a.scale + w * (b.scale - a.scale)};
        }
    }
    return {keyframes.back().center, keyframes.back().scale};
}

struct AppendCase {
    const char* name;
    std::vector<ZoomFrame> appended;
    std::vector<ZoomFrame> expected;
};

const AppendCase kAppendCases[] = {
    {"apartAreKept", {{1, 0.2, 0.2, 1}, {2, 0.3, 0.3, 2}}, {{1, 0.2, 0.2, 1}, {2, 0.3, 0.3, 2}}},
    {"withinAMillisecondMerges", {{1, 0.2, 0.2, 1}, {1.001, 0.3, 0.4, 2}}, {{1, 0.3, 0.4, 2}}},
    {"justPastAMillisecondIsKept", {{1, 0.2, 0.2, 1}, {1.0011, 0.3, 0.4, 2}}, {{1, 0.2, 0.2, 1}, {1.0011, 0.3, 0.4, 2}}},
    {"earlierTimeGivesItsValuesToTheLast", {{1, 0.2, 0.2, 1}, {2, 0.3, 0.3, 2}, {1.5, 0.5, 0.5, 1}},
     {{1, 0.2, 0.2, 1}, {2, 0.5, 0.5, 1}}},
    {"sameTimeMerges", {{3, 0.2, 0.2, 1}, {3, 0.6, 0.6, 1.5}}, {{3, 0.6, 0.6, 1.5}}},
};

class ZoomTimelineAppendTest : public testing::TestWithParam<AppendCase> {};

TEST_P(ZoomTimelineAppendTest, MergesKeyframesWithinAMillisecond) {
    const AppendCase& c = GetParam();
    const ZoomTimeline timeline = timelineOf(c.appended);
    ASSERT_EQ(timeline.keyframes().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const ZoomKeyframe& k = timeline.keyframes()[i];
        EXPECT_EQ(k, (ZoomKeyframe{c.expected[i].time, {c.expected[i].x, c.expected[i].y}, c.expected[i].scale}))
            << "keyframe " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomTimelineAppendTest, testing::ValuesIn(kAppendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomTimelineTest, EmptyReadsCentredUnzoomedEverywhere) {
    const ZoomTimeline& empty = ZoomTimeline::empty();
    EXPECT_TRUE(empty.keyframes().empty());
    EXPECT_TRUE(empty.segments().empty());
    EXPECT_EQ(empty, ZoomTimeline());
    for (double t : {-1.0, 0.0, 3.5, 1e9, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(empty.value(t), (ZoomTimeline::Value{{0.5, 0.5}, 1})) << t;
}

struct ValueCase {
    const char* name;
    double time;
    ZoomTimeline::Value expected;
};

// Keyframes (1 s: (0.2, 0.4) × 1), (3 s: (0.6, 0.8) × 2), (4 s: same × 2).
const ValueCase kValueCases[] = {
    {"beforeFirstHoldsFirst", 0, {{0.2, 0.4}, 1}},
    {"onFirst", 1, {{0.2, 0.4}, 1}},
    {"onMiddleKeyframeIsExact", 3, {{0.6, 0.8}, 2}},
    {"halfwayIsHalf", 2, {{0.4, 0.6}, 1.5}},
    // u = 0.25: 6u⁵ − 15u⁴ + 10u³ = 0.103515625
    {"quarterIsEased", 1.5, {{0.2 + 0.4 * 0.103515625, 0.4 + 0.4 * 0.103515625}, 1.103515625}},
    {"equalKeyframesHold", 3.5, {{0.6, 0.8}, 2}},
    {"onLast", 4, {{0.6, 0.8}, 2}},
    {"afterLastHoldsLast", 99, {{0.6, 0.8}, 2}},
    {"notANumberReadsTheStart", std::numeric_limits<double>::quiet_NaN(), {{0.2, 0.4}, 1}},
};

class ZoomTimelineValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ZoomTimelineValueTest, EasesBetweenKeyframes) {
    const ValueCase& c = GetParam();
    const ZoomTimeline timeline = timelineOf({{1, 0.2, 0.4, 1}, {3, 0.6, 0.8, 2}, {4, 0.6, 0.8, 2}});
    const ZoomTimeline::Value v = timeline.value(c.time);
    EXPECT_NEAR(v.center.x, c.expected.center.x, 1e-12);
    EXPECT_NEAR(v.center.y, c.expected.center.y, 1e-12);
    EXPECT_NEAR(v.scale, c.expected.scale, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomTimelineValueTest, testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Odd and even keyframe counts exercise every branch of the halving search.
TEST(ZoomTimelineTest, HalvingSearchAgreesWithALinearWalk) {
    for (int count : {2, 3, 7, 8, 33}) {
        ZoomTimeline timeline;
        for (int i = 0; i < count; ++i)
            timeline.appendKeyframe(i * 0.5 + (i % 3) * 0.1, NormalizedPoint{(i % 5) / 5.0, (i % 4) / 4.0}, 1 + (i % 2));
        const std::vector<ZoomKeyframe>& keyframes = timeline.keyframes();
        for (const ZoomKeyframe& k : keyframes)
            EXPECT_EQ(timeline.value(k.time), (ZoomTimeline::Value{k.center, k.scale})) << count << " at " << k.time;
        for (double t = -0.3; t < count * 0.5 + 0.5; t += 0.037) {
            const ZoomTimeline::Value expected = linearValue(keyframes, t);
            const ZoomTimeline::Value actual = timeline.value(t);
            EXPECT_NEAR(actual.center.x, expected.center.x, 1e-12) << count << " at " << t;
            EXPECT_NEAR(actual.center.y, expected.center.y, 1e-12) << count << " at " << t;
            EXPECT_NEAR(actual.scale, expected.scale, 1e-12) << count << " at " << t;
        }
    }
}

struct IdentifierCase {
    const char* name;
    ZoomSegment segment;
    const char* expected;
};

const IdentifierCase kIdentifierCases[] = {
    {"wholeNumbersKeepAPoint", {2, 5, true}, "2.0-5.0-true"},
    {"shortestDecimals", {4.755, 8.1, false}, "4.755-8.1-false"},
    {"inexactSumWrittenInFull", {0.1 + 0.2, 1.0 / 3.0, false}, "0.30000000000000004-0.3333333333333333-false"},
};

class ZoomSegmentIdentifierTest : public testing::TestWithParam<IdentifierCase> {};

TEST_P(ZoomSegmentIdentifierTest, JoinsShortestTexts) {
    EXPECT_EQ(GetParam().segment.identifier().toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomSegmentIdentifierTest, testing::ValuesIn(kIdentifierCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo

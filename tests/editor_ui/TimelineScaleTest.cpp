/*
 * Checks how TimelineScale maps between seconds and x, how it picks a ruler step and its ticks,
 * and how it copes with unusable widths and durations. Also checks the diagonal lines CutStripes
 * draws across a cut.
 */
#include "editor_ui/CutStripes.h"
#include "editor_ui/TimelineScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rendivo::test {
namespace {

struct RulerCase {
    const char* name;
    double duration;
    double axisWidth;
    double step;
    double lastTick;
};

TEST(TimelineScaleRulerTest, StepIsTheFirstWideEnoughAndTicksStopAtTheDuration) {
    // The step is the smallest one that spaces ticks widely enough. At 1 s, 50 px is too close for
    // 12 s on 600 px, as 58 px is for 300 s over an hour on 700 px. Ticks run from 0 to the last
    // step not past the duration, so 13 s ends on 12.
    const RulerCase cases[] = {
        {"12 s on 600: 1 s is only 50 px", 12, 600, 2, 12},
        {"one hour on 1000", 3600, 1000, 300, 3600},
        {"one hour on 700: 300 s is 58 px", 3600, 700, 600, 3600},
        {"last tick before an odd end", 13, 600, 2, 12},
        {"two hours on 700 still 600", 7201, 700, 600, 7200},
        {"short take gets 1 s", 3, 600, 1, 3},
    };
    for (const RulerCase& c : cases) {
        const double padding = 16;
        // Each axis gets 16 px of padding on both sides.
        const TimelineScale scale = TimelineScale::make(c.axisWidth + 2 * padding, c.duration, padding);
        EXPECT_EQ(scale.rulerStep(), c.step) << c.name;
        const std::vector<double> ticks = scale.rulerTicks();
        ASSERT_FALSE(ticks.empty()) << c.name;
        EXPECT_EQ(ticks.front(), 0) << c.name;
        EXPECT_EQ(ticks.back(), c.lastTick) << c.name;
        EXPECT_EQ(ticks.size(), std::size_t(c.lastTick / c.step) + 1) << c.name;
        EXPECT_DOUBLE_EQ(scale.x(0), padding) << c.name;
        EXPECT_DOUBLE_EQ(scale.x(c.duration), padding + c.axisWidth) << c.name;
    }
}

TEST(TimelineScaleRulerTest, DegenerateViewsAndDurationsStayFinite) {
    // 20 px minus 32 px of padding leaves no axis, so width is held at 1 and x(10) = 16 + 1 = 17.
    const TimelineScale narrow = TimelineScale::make(20, 10, 16);
    EXPECT_EQ(narrow.width, 1);
    EXPECT_DOUBLE_EQ(narrow.x(10), 17);

    // Zero, negative, NaN and infinite durations all become kMinimumDuration, which keeps x finite
    // and leaves a single tick at 0.
    for (double duration : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()}) {
        const TimelineScale scale = TimelineScale::make(400, duration, 16);
        EXPECT_EQ(scale.duration, TimelineScale::kMinimumDuration) << duration;
        EXPECT_TRUE(std::isfinite(scale.x(30))) << duration;
        EXPECT_EQ(scale.rulerTicks(), std::vector<double>{0}) << duration;
    }
}

TEST(TimelineScaleRulerTest, MappingsAreInverseAndUnclamped) {
    const TimelineScale scale = TimelineScale::make(1032, 100, 16);
    // Times outside the duration map past the axis: −10 s lies 100 px left of 16, and x = 0 is
    // −1.6 s.
    EXPECT_DOUBLE_EQ(scale.x(-10), 16 - 100);
    EXPECT_DOUBLE_EQ(scale.x(150), 16 + 1500);
    EXPECT_DOUBLE_EQ(scale.time(0), -1.6);
    EXPECT_DOUBLE_EQ(scale.time(scale.x(42.5)), 42.5);
}

TEST(CutStripesTest, StripesRiseRightSevenApartFromMinusHeight) {
    // Stripes start at x = −height and step 7 px while below the width. Each rises from (x,
    // height) to (x + height, 0).
    const std::vector<QLineF> lines = CutStripes::stripes(QSizeF(14, 7));
    ASSERT_EQ(lines.size(), 3u);  // x = −7, 0, 7
    EXPECT_EQ(lines[0], QLineF(-7, 7, 0, 0));
    EXPECT_EQ(lines[2], QLineF(7, 7, 14, 0));
    EXPECT_EQ(CutStripes::stripes(QSizeF(2, 56)).size(), 9u);  // −56 … −7, 0 while < 2
    // A zero width or height gives no stripes.
    EXPECT_TRUE(CutStripes::stripes(QSizeF(0, 56)).empty());
    EXPECT_TRUE(CutStripes::stripes(QSizeF(10, 0)).empty());
}

}  // namespace
}  // namespace rendivo::test

/*
 * Checks the geometry helpers that fit the whiteboard canvas into a stage and place the whiteboard
 * window on a screen. The canvas cases run through one parameterised test, named after each case,
 * that compares every side of the fitted rectangle exactly, so rounding must land on whole points,
 * and degenerate or NaN sizes must give an empty rectangle.
 */
#include "whiteboard/WhiteboardCanvasFit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace rendivo {
namespace {

constexpr double kFitNaN = std::numeric_limits<double>::quiet_NaN();

struct FitCase {
    std::string_view name;
    QSizeF canvas;
    QSizeF container;
    QRectF expected;
};

// With the 12-point margin: 1100 × 640 leaves 640 − 24 = 616 high, 616 × 1.6 = 985.6 rounds to
// 986, centred at (1100 − 986) / 2 = 57; 2000 × 2000 leaves 1976 wide, 1976 / 1.6 = 1235 high,
// centred at 382.5 and rounded up to 383; a stage smaller than the margins still gets a 1 × 1
// rectangle at its centre.
const FitCase kFitCases[] = {
    {"LimitedByTheHeight", {1600, 1000}, {1100, 640}, {57, 12, 986, 616}},
    {"LimitedByTheWidthHalfRoundedUp", {1600, 1000}, {2000, 2000}, {12, 383, 1976, 1235}},
    {"TinyStageKeepsOnePoint", {1600, 1000}, {20, 20}, {10, 10, 1, 1}},
    {"StageOfWidthZero", {1600, 1000}, {0, 640}, {}},
    {"StageOfNegativeHeight", {1600, 1000}, {1100, -5}, {}},
    {"CanvasWithAZeroSide", {1600, 0}, {1100, 640}, {}},
    {"CanvasWithANaNSide", {kFitNaN, 1000}, {1100, 640}, {}},
    {"StageWithANaNSide", {1600, 1000}, {1100, kFitNaN}, {}},
};

class CanvasFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(CanvasFitTest, FitsCentredWithTheMarginAndRounds) {
    const FitCase& c = GetParam();
    const QRectF fitted = fitCanvas(c.canvas, c.container);
    EXPECT_EQ(fitted.x(), c.expected.x());
    EXPECT_EQ(fitted.y(), c.expected.y());
    EXPECT_EQ(fitted.width(), c.expected.width());
    EXPECT_EQ(fitted.height(), c.expected.height());
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasFitTest, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(CanvasFitScaleTest, ScaleIsTheRoundedWidthOverTheCanvasWidth) {
    const QRectF fitted = fitCanvas({1600, 1000}, {1100, 640});
    // 986 / 1600 = 0.61625: the scale follows the rounded width, not 985.6.
    EXPECT_DOUBLE_EQ(fitted.width() / 1600, 0.61625);
}

TEST(WhiteboardWindowFrameTest, CentredRaisedAndConvertedToQtCoordinates) {
    const QRectF frame = whiteboardWindowFrame(QRectF(0, 25, 1440, 875));
    EXPECT_NEAR(frame.x(), 129.6, 1e-9);
    EXPECT_NEAR(frame.y(), 130.0, 1e-9);
    EXPECT_NEAR(frame.width(), 1180.8, 1e-9);
    EXPECT_NEAR(frame.height(), 717.5, 1e-9);

    // The same screen as Qt sees it: 1440 × 900, the top 25 points taken by
    // nothing, the bottom 25 by a panel.
    const QRectF geometry = whiteboardWindowGeometry(QRectF(0, 0, 1440, 875), QRectF(0, 0, 1440, 900));
    EXPECT_NEAR(geometry.x(), 129.6, 1e-9);
    EXPECT_NEAR(geometry.y(), 52.5, 1e-9);
    EXPECT_NEAR(geometry.width(), 1180.8, 1e-9);
    EXPECT_NEAR(geometry.height(), 717.5, 1e-9);

    // A second screen to the right of the primary one keeps its own offset.
    const QRectF right = whiteboardWindowGeometry(QRectF(1440, 0, 1000, 800), QRectF(0, 0, 1440, 900));
    // The window is 82% of the screen's width and centred on it: (1000 − 820) / 2 = 90 from this
    // screen's left edge.
    EXPECT_NEAR(right.x(), 1440 + 90, 1e-9);
    EXPECT_NEAR(right.y(), 72 - 24, 1e-9);
}

}  // namespace
}  // namespace rendivo

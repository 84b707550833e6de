/*
 * Checks how FrameGeometry maps normalized recorded points into the output frame, whose y axis
 * counts up from the bottom, and how it turns bottom-left rectangles and points into top-down
 * image rows.
 */
#include "render/FrameGeometry.h"

#include <gtest/gtest.h>

#include <string>

namespace rendivo {
namespace {

struct FrameCase {
    const char* name;
    bool shown;
    NormalizedPoint point;
    QPointF expected;
};

// Output 1000 × 500 without zoom; the whiteboard's visible region
// (0.2, 0.2, 0.4, 0.4) drawn on the panel whose lower-left corner is
// (100, 50) and size 800 × 400.
const FrameCase kFrameCases[] = {
    {"topLeftEdgeOnThePanel", true, {0.2, 0.2}, {100, 450}},
    {"bottomRightEdgeOnThePanel", true, {0.6, 0.6}, {900, 50}},
    {"middleOfTheRegion", true, {0.4, 0.4}, {500, 250}},
    {"outsideTheRegion", true, {0.61, 0.5}, {610, 250}},
    {"panelNotShown", false, {0.4, 0.4}, {400, 300}},
};

class FrameGeometryMapToFrameTest : public testing::TestWithParam<FrameCase> {};

// Inside the region, (0.4, 0.4) lies halfway across it and lands at 100 + 0.5 × 800 = 500 and 50 +
// 0.5 × 400 = 250. Outside the region, or with the panel hidden, a point maps over the whole
// output instead, e.g. (0.4, 0.4) → (400, (1 − 0.4) × 500 = 300).
TEST_P(FrameGeometryMapToFrameTest, PointsInTheWhiteboardRegionLandOnThePanel) {
    const FrameCase& c = GetParam();
    FrameGeometry geometry;
    geometry.width = 1000;
    geometry.height = 500;
    geometry.whiteboard.shown = c.shown;
    geometry.whiteboard.visibleRegion = NormalizedRect{0.2, 0.2, 0.4, 0.4};
    geometry.whiteboard.panel = QRectF(100, 50, 800, 400);
    const QPointF mapped = geometry.mapToFrame(c.point);
    EXPECT_NEAR(mapped.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(mapped.y(), c.expected.y(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameGeometryMapToFrameTest, testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A zero width makes the region empty, so (0.2, 0.3) maps over the whole output: 0.2 × 1000 = 200
// and (1 − 0.3) × 500 = 350.
TEST(FrameGeometryTest, EmptyVisibleRegionFallsBackToTheScreen) {
    FrameGeometry geometry;
    geometry.width = 1000;
    geometry.height = 500;
    geometry.whiteboard.shown = true;
    geometry.whiteboard.visibleRegion = NormalizedRect{0.2, 0.2, 0, 0.4};
    geometry.whiteboard.panel = QRectF(100, 50, 800, 400);
    EXPECT_EQ(geometry.mapToFrame(NormalizedPoint{0.2, 0.3}), QPointF(200, 350));
}

// Only the height is needed here: a rectangle's image top is 500 − y − height, so (10, 0, 20, 30)
// starts at row 470, and a point at y 0 becomes row 500.
TEST(FrameGeometryTest, BottomLeftRectanglesBecomeImageRows) {
    FrameGeometry geometry;
    geometry.height = 500;
    EXPECT_EQ(geometry.imageRect(QRectF(100, 50, 800, 400)), QRectF(100, 50, 800, 400));
    EXPECT_EQ(geometry.imageRect(QRectF(10, 0, 20, 30)), QRectF(10, 470, 20, 30));
    EXPECT_EQ(geometry.imagePoint(QPointF(10, 0)), QPointF(10, 500));
}

}  // namespace
}  // namespace rendivo

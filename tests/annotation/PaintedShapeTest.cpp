/*
 * Checks that paintedShape turns the pixels of an image whose alpha is above zero into a region
 * grown by one pixel on every side and clipped to the image. A table of painted rectangles on a 40
 * × 30 canvas drives one parameterized test, and a separate test covers the null image.
 */
#include "annotation/PaintedShape.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

struct PaintedShapeCase {
    std::string_view name;
    std::vector<QRect> painted;  // fully opaque, or alpha 1 for the faint case
    // Written to both the red and the alpha channel, so the premultiplied pixel stays valid
    // because red never exceeds alpha.
    int alpha;
    QRegion expected;
};

class PaintedShapeTest : public testing::TestWithParam<PaintedShapeCase> {};

TEST_P(PaintedShapeTest, PaintedPixelsGrownByOne) {
    const PaintedShapeCase& c = GetParam();
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const QRect& r : c.painted)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                image.setPixel(x, y, qRgba(c.alpha, 0, 0, c.alpha));
    // The painted rectangles' pixels are filled one by one, so each case's input is exactly the
    // listed rectangles on a transparent canvas.
    const QRegion shape = paintedShape(image);
    EXPECT_EQ(shape, c.expected);
    // Bands of identical rows are merged, so a block stays one rectangle.
    if (c.painted.size() == 1) {
        EXPECT_EQ(shape.rectCount(), 1);
    }
}

// Each expected region is the painted one grown by one pixel and then clipped. For example, (38,
// 28, 2, 2) grows to x 37..40 and y 27..30; the image ends at 39 and 29, which leaves a 3 × 3
// region. In TwoTouchingOnceGrown the blocks grow to x 1..4 and x 5..8, which meet and form one
// 8-wide band.
const PaintedShapeCase kPaintedShapeCases[] = {
    {"Nothing", {}, 255, QRegion()},
    {"OnePixel", {QRect(10, 10, 1, 1)}, 255, QRegion(9, 9, 3, 3)},
    {"FaintestAlphaCounts", {QRect(10, 10, 1, 1)}, 1, QRegion(9, 9, 3, 3)},
    {"BlockInside", {QRect(5, 5, 10, 4)}, 255, QRegion(4, 4, 12, 6)},
    {"ClippedAtTheCorner", {QRect(0, 0, 2, 2)}, 255, QRegion(0, 0, 3, 3)},
    {"ClippedAtTheFarEdges", {QRect(38, 28, 2, 2)}, 255, QRegion(37, 27, 3, 3)},
    {"TwoApart", {QRect(2, 2, 2, 2), QRect(20, 20, 3, 1)}, 255, QRegion(1, 1, 4, 4) + QRegion(19, 19, 5, 3)},
    {"TwoTouchingOnceGrown", {QRect(2, 2, 2, 2), QRect(6, 2, 2, 2)}, 255, QRegion(1, 1, 8, 4)},
};

INSTANTIATE_TEST_SUITE_P(Cases, PaintedShapeTest, testing::ValuesIn(kPaintedShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaintedShapeNullTest, ANullImageHasNoShape) {
    EXPECT_TRUE(paintedShape(QImage()).isEmpty());
}

}  // namespace

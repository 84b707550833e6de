/*
 * Checks the shared drawing helpers: the smoothed stroke path, the drawing colour, whiteboard text
 * attributes, text measurement and text drawing. The path tests read QPainterPath elements
 * directly and recover quadratic controls from the stored cubics. The measurement tests compare
 * sizes across font sizes, line breaks, very large layouts, invalid sizes and threads, allowing
 * for the 2 added to each side. The last test paints measured text and checks that its ink stays
 * inside the measured box.
 */
#include "render/SharedDrawing.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace rendivo {
namespace {

// QPainterPath keeps a quadratic curve as a cubic one; its first control
// point gives the quadratic control back.
QPointF quadraticControl(QPointF start, QPointF firstCubicControl) {
    // A cubic's first control lies two thirds of the way from the start to the quadratic control.
    // For a start at (5,0) and a control at (10,0), it sits at (8.33,0), and (3·8.33 − 5)/2 gives
    // 10 back.
    return (3 * firstCubicControl - start) / 2;
}

TEST(SharedDrawingTest, SmoothedStrokePathOfNoPointsIsEmpty) {
    EXPECT_TRUE(smoothedStrokePath({}).isEmpty());
}

TEST(SharedDrawingTest, SmoothedStrokePathOfOnePointStaysAtThePoint) {
    // Qt keeps no zero-length segment, so the line to the same point leaves
    // only the move; callers draw a single point as a dot.
    const QPainterPath path = smoothedStrokePath(std::vector<QPointF>{QPointF(3, 4)});
    ASSERT_GE(path.elementCount(), 1);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(path.currentPosition(), QPointF(3, 4));
    EXPECT_EQ(path.boundingRect(), QRectF(3, 4, 0, 0));
}

TEST(SharedDrawingTest, SmoothedStrokePathCurvesThroughMidpoints) {
    // The two curves run from (0,0) to the midpoint (5,0) and from there to the midpoint (10,5),
    // each using the point between as its control. A final line then reaches the last point.
    const QPainterPath path = smoothedStrokePath(std::vector<QPointF>{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)});
    ASSERT_EQ(path.elementCount(), 8);  // move, two cubics of three elements, line
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 0));

    EXPECT_TRUE(path.elementAt(1).isCurveTo());
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(5, 0));
    EXPECT_EQ(quadraticControl(QPointF(0, 0), path.elementAt(1)), QPointF(0, 0));

    EXPECT_TRUE(path.elementAt(4).isCurveTo());
    EXPECT_EQ(QPointF(path.elementAt(6)), QPointF(10, 5));
    const QPointF control = quadraticControl(QPointF(5, 0), path.elementAt(4));
    // The thirds in the conversion are not exact in floating point, so this check uses a
    // tolerance.
    EXPECT_NEAR(control.x(), 10, 1e-9);
    EXPECT_NEAR(control.y(), 0, 1e-9);

    EXPECT_TRUE(path.elementAt(7).isLineTo());
    EXPECT_EQ(QPointF(path.elementAt(7)), QPointF(10, 10));
}

TEST(SharedDrawingTest, SmoothedStrokePathOfTwoPointsIsTheStraightSegment) {
    const QPainterPath path = smoothedStrokePath(std::vector<QPointF>{QPointF(2, 2), QPointF(12, 2)});
    // With two points, the path is just the straight segment, so its bounding box has zero height.
    EXPECT_EQ(path.boundingRect(), QRectF(2, 2, 10, 0));
    EXPECT_EQ(path.currentPosition(), QPointF(12, 2));
}

TEST(SharedDrawingTest, DrawingColorIsOpaqueSrgb) {
    const QColor color = drawingColor(WhiteboardColor{0.2, 0.4, 0.6});
    EXPECT_EQ(color.spec(), QColor::Rgb);
    EXPECT_NEAR(color.redF(), 0.2, 1e-4);
    EXPECT_NEAR(color.greenF(), 0.4, 1e-4);
    EXPECT_NEAR(color.blueF(), 0.6, 1e-4);
    // The channels are compared within 1e-4 rather than exactly, but alpha must be exactly 1.
    EXPECT_EQ(color.alphaF(), 1.0f);
}

TEST(SharedDrawingTest, AttributedTextCarriesMediumFontColourAndExactSize) {
    const AttributedText text = whiteboardAttributedText(QStringLiteral("Hi"), Qt::red, 13.5);
    EXPECT_EQ(text.string, QStringLiteral("Hi"));
    EXPECT_EQ(text.color, QColor(Qt::red));
    EXPECT_EQ(text.font.weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(text.font.pointSizeF(), 13.5);
    // The fractional point size must be kept as given, with Medium weight and no hinting.
    EXPECT_EQ(text.font.hintingPreference(), QFont::PreferNoHinting);
}

QSizeF measure(const QString& string, double size) {
    const std::optional<QSizeF> measured = measuredTextSize(whiteboardAttributedText(string, Qt::black, size));
    // A failed measurement becomes −1 × −1, so the size checks that follow fail visibly instead of
    // reading an empty optional.
    return measured.value_or(QSizeF(-1, -1));
}

TEST(SharedDrawingTest, MeasureGrowsWithTheFontSize) {
    const QSizeF small = measure(QStringLiteral("Text"), 12);
    const QSizeF large = measure(QStringLiteral("Text"), 24);
    ASSERT_GT(small.width(), 2);
    // Each side is rounded up and increased by 2.
    EXPECT_EQ(small.width(), std::ceil(small.width()));
    // After the 2 is removed, doubling the font roughly doubles each side; the allowance of 2
    // absorbs rounding up.
    EXPECT_NEAR(large.width() - 2, 2 * (small.width() - 2), 2);
    EXPECT_NEAR(large.height() - 2, 2 * (small.height() - 2), 2);
}

TEST(SharedDrawingTest, MeasureOfALineBreakIsTwoLinesHigh) {
    const QSizeF one = measure(QStringLiteral("Line"), 20);
    const QSizeF two = measure(QStringLiteral("Line\nLine"), 20);
    EXPECT_NEAR(two.height() - 2, 2 * (one.height() - 2), 2);
    // A second, identical line adds height only and leaves the width unchanged.
    EXPECT_EQ(two.width(), one.width());
}

TEST(SharedDrawingTest, MeasureStaysWithinTheLayoutLimit) {
    for (const double fontSize : {200.0, 3900.0}) {
        // The 2000-character line stays within 4002 on each side, which is 4000 plus the 2 added.
        // The height over 100 shows the text was still laid out rather than dropped.
        const QSizeF size = measure(QString(2000, u'W'), fontSize);
        EXPECT_LE(size.width(), 4002) << fontSize;
        EXPECT_LE(size.height(), 4002) << fontSize;
        EXPECT_GT(size.height(), 100) << fontSize;
    }
}

TEST(SharedDrawingTest, MeasureRefusesASizeThatIsNotFinite) {
    // NaN, infinity, zero, a negative size and 1e12 each give no measurement.
    for (const double size : {std::nan(""), std::numeric_limits<double>::infinity(), 0.0, -3.0, 1e12})
        EXPECT_FALSE(measuredTextSize(whiteboardAttributedText(QStringLiteral("Text"), Qt::black, size))) << size;
}

TEST(SharedDrawingTest, MeasureIsTheSameOnAWorkerThread) {
    const QSizeF onGui = measure(QStringLiteral("Text\nmore text"), 17.25);
    QSizeF onWorker;
    // Measuring on a std::thread must give exactly the same size as on the main thread.
    std::thread worker([&] { onWorker = measure(QStringLiteral("Text\nmore text"), 17.25); });
    worker.join();
    EXPECT_EQ(onGui, onWorker);
}

TEST(SharedDrawingTest, DrawnTextFitsItsMeasure) {
    const AttributedText text = whiteboardAttributedText(QStringLiteral("Text"), Qt::white, 40);
    const QSizeF size = measuredTextSize(text).value();
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    // A transparent fill means any pixel with alpha above zero is ink from the text.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawAttributedText(painter, text, QRectF(QPointF(100, 50), size));
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    // The ink must lie inside the measured box drawn at (100,50), with one pixel of slack on each
    // side. A height over 40% of the 40-point size shows the glyphs were really drawn.
    EXPECT_TRUE(QRectF(99, 49, size.width() + 2, size.height() + 2).contains(QRectF(ink))) << ink.x() << "," << ink.y()
                                                                                         << " " << ink.width() << "x"
                                                                                         << ink.height();
    EXPECT_GT(ink.height(), 0.4 * 40);
}

}  // namespace
}  // namespace rendivo

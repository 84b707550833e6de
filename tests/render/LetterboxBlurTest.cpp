/*
 * Exercises LetterboxBlur::fill, which paints an output image from a screen image through a
 * Mapping, a second size argument and a covered rectangle. In every case here, output column times
 * the first field plus the second lands on a screen column, and the last two fields do the same
 * for rows. The tests check the colour grading of the result. They check that the covered
 * rectangle keeps its earlier pixels while the bars beside the screen repeat its edge columns.
 * They also check that allocationCount grows only when a larger frame arrives.
 */
#include "render/LetterboxBlur.h"

#include "FilledImage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace rendivo {
namespace {

using rendivo::test::filledImage;

TEST(LetterboxBlurTest, ColourControlsDarkenAndDesaturate) {
    // Desaturating a grey changes nothing, so grey and white only lose a quarter of full scale
    // (128 to 64, 255 to 191), and black cannot fall below zero.
    struct Case {
        QColor screen;
        QRgb expected;
    };
    // Saturation 0.8 around the luma, then brightness −0.25 of full scale.
    const Case cases[] = {{QColor(128, 128, 128), qRgb(64, 64, 64)},
                          {QColor(255, 0, 0), qRgb(151, 0, 0)},
                          {QColor(255, 255, 255), qRgb(191, 191, 191)},
                          {QColor(0, 0, 0), qRgb(0, 0, 0)}};
    LetterboxBlur blur;
    for (const Case& c : cases) {
        const QImage screen = filledImage(400, 300, c.screen);
        QImage out = filledImage(100, 80, Qt::magenta);
        // The 100 by 80 output spans the whole 400 by 300 screen (100 × 4 = 400, 80 × 3.75 = 300).
        // The empty covered rectangle leaves every pixel to be filled, so no magenta may show.
        blur.fill(screen, 8, LetterboxBlur::Mapping{4, 0, 3.75, 0}, out, QRect());
        for (const QPoint p : {QPoint(0, 0), QPoint(50, 40), QPoint(99, 79)}) {
            const QRgb pixel = out.pixel(p);
            EXPECT_NEAR(qRed(pixel), qRed(c.expected), 1) << c.screen.name().toStdString();
            EXPECT_NEAR(qGreen(pixel), qGreen(c.expected), 1) << c.screen.name().toStdString();
            EXPECT_NEAR(qBlue(pixel), qBlue(c.expected), 1) << c.screen.name().toStdString();
            EXPECT_EQ(qAlpha(pixel), 255);
        }
    }
}

TEST(LetterboxBlurTest, LeavesTheCoveredRectangleAndRepeatsTheEdges) {
    QImage screen = filledImage(400, 300, Qt::red);
    QPainter(&screen).fillRect(QRect(200, 0, 200, 300), Qt::blue);
    // The screen sits in the middle of an output twice as wide, at its size.
    QImage out = filledImage(800, 300, Qt::magenta);
    LetterboxBlur blur;
    // The offset of −200 puts screen column 0 at output column 200, so output columns 200 to 599
    // show the screen and are passed as covered.
    blur.fill(screen, 8, LetterboxBlur::Mapping{1, -200, 1, 0}, out, QRect(200, 0, 400, 300));

    const QRgb magenta = QColor(Qt::magenta).rgb();
    for (const int x : {200, 400, 599})
        EXPECT_EQ(out.pixel(x, 150), magenta) << x;
    // Beyond the screen its edge columns repeat, so each bar is even.
    EXPECT_EQ(out.pixel(0, 150), out.pixel(199, 150));
    EXPECT_EQ(out.pixel(0, 0), out.pixel(0, 299));
    EXPECT_EQ(out.pixel(600, 150), out.pixel(799, 150));
    // The left bar repeats the red half and the right bar the blue half, so each keeps mostly its
    // own colour after grading.
    EXPECT_GT(qRed(out.pixel(0, 150)), 140);
    EXPECT_GT(qBlue(out.pixel(799, 150)), 130);
}

TEST(LetterboxBlurTest, FramesOfAKnownSizeAllocateNothing) {
    LetterboxBlur blur;
    const QImage small = filledImage(1440, 1080, Qt::darkCyan);
    const QImage large = filledImage(2560, 1440, Qt::darkCyan);
    QImage out = filledImage(1920, 1080, Qt::black);
    const LetterboxBlur::Mapping mapping{0.75, 0, 1, 0};
    const QRect covered(240, 0, 1440, 1080);

    // The second argument is two percent of the screen width here (28.8 for 1440, 51.2 for 2560).
    // The first frame must allocate, and repeating the same sizes must not add to the count.
    blur.fill(small, 28.8, mapping, out, covered);
    const int afterFirst = blur.allocationCount();
    EXPECT_GT(afterFirst, 0);
    for (int frame = 0; frame < 3; ++frame)
        blur.fill(small, 28.8, mapping, out, covered);
    EXPECT_EQ(blur.allocationCount(), afterFirst);

    // A larger screen grows the count once, and going back to the small size and then to the large
    // one again reuses what is there.
    blur.fill(large, 51.2, mapping, out, covered);
    const int afterLarger = blur.allocationCount();
    EXPECT_GT(afterLarger, afterFirst);
    blur.fill(small, 28.8, mapping, out, covered);
    blur.fill(large, 51.2, mapping, out, covered);
    EXPECT_EQ(blur.allocationCount(), afterLarger);
}

}  // namespace
}  // namespace rendivo

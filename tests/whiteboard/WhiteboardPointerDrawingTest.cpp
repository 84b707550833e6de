#include "WhiteboardTestBoards.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rendivo {
namespace {

using test::boardOf;
using test::drawnBoard;

constexpr QRgb kPlainWhite = 0xffffffff;
// The pointer sits at the centre of the default canvas, drawn one pixel a
// unit; its size is 0.035 × 1000 = 35.
const QPointF kCentre(800, 500);

class WhiteboardPointerDrawingTest : public ::testing::Test {
protected:
    QImage drawn(WhiteboardPointer pointer) {
        test::BoardExtras extras;
        extras.pointer = std::move(pointer);
        return drawnBoard(boardOf(WhiteboardDocument::defaultCanvasSize(), {}), QSize(1600, 1000), cache, extras);
    }
    // The pixel `distance` right of the centre (pixel centres sit half a
    // pixel in, so the column starts half a pixel before).
    static QRgb rightOfCentre(const QImage& image, double distance) {
        return image.pixel(static_cast<int>(kCentre.x() + distance - 0.5), static_cast<int>(kCentre.y()));
    }
    // White under `colour` at `alpha`, one channel.
    static int over(double channel, double alpha) { return static_cast<int>(std::lround(255 * (1 - alpha * (1 - channel)))); }

    WhiteboardImageCache cache;
};

TEST_F(WhiteboardPointerDrawingTest, DotIsThirtyFiveAcross) {
    const QImage image = drawn({kCentre, {}, PointerStyle::dot});
    const QRgb centre = rightOfCentre(image, 0.5);
    EXPECT_NEAR(qRed(centre), over(1, 0.95), 2);
    EXPECT_NEAR(qGreen(centre), over(0.27, 0.95), 2);
    EXPECT_NEAR(qBlue(centre), over(0.22, 0.95), 2);
    EXPECT_EQ(rightOfCentre(image, 14.5), centre);  // red within the rim
    // The white rim, 2.8 wide, runs on the circle of radius 17.5.
    EXPECT_GT(qGreen(rightOfCentre(image, 17.5)), 200);
    EXPECT_EQ(rightOfCentre(image, 19.5), kPlainWhite);
}

TEST_F(WhiteboardPointerDrawingTest, LaserGlowReachesThirtyFive) {
    const QImage image = drawn({kCentre, {kCentre}, PointerStyle::laser});
    const auto glowGreen = [](double distance) { return over(0.25, 0.55 * (1 - distance / 35)); };
    EXPECT_NEAR(qGreen(rightOfCentre(image, 20.5)), glowGreen(20.5), 3);
    EXPECT_NEAR(qGreen(rightOfCentre(image, 30.5)), glowGreen(30.5), 3);
    EXPECT_LT(qGreen(rightOfCentre(image, 30.5)), 250);
    EXPECT_EQ(rightOfCentre(image, 35.5), kPlainWhite);
    // The core (radius 7.35) and its highlight (radius 3.3).
    EXPECT_NEAR(qGreen(rightOfCentre(image, 5.5)), std::lround(255 * 0.3), 3);
    EXPECT_NEAR(qGreen(rightOfCentre(image, 0.5)), 255 * 0.9 * 0.9 + 255 * 0.3 * 0.1, 3);
}

TEST_F(WhiteboardPointerDrawingTest, SpotlightDimsOutsideOneHundredTwelve) {
    const QImage image = drawn({kCentre, {QPointF(100, 100), QPointF(200, 100)}, PointerStyle::spotlight});
    const auto edgeGrey = [](double distance) { return over(0, 0.45 * std::clamp((distance / 112 - 0.55) / 0.45, 0.0, 1.0)); };
    EXPECT_EQ(rightOfCentre(image, 0.5), kPlainWhite);
    EXPECT_EQ(rightOfCentre(image, 60.5), kPlainWhite);  // clear inside 61.6
    EXPECT_NEAR(qRed(rightOfCentre(image, 90.5)), edgeGrey(90.5), 3);
    EXPECT_NEAR(qRed(rightOfCentre(image, 108.5)), edgeGrey(108.5), 3);
    EXPECT_NEAR(qRed(rightOfCentre(image, 114.5)), over(0, 0.45), 1);
    EXPECT_NEAR(qRed(image.pixel(5, 5)), over(0, 0.45), 1);
    // The trail plays no part: the corner it runs through is dimmed alike.
    EXPECT_EQ(image.pixel(150, 100), image.pixel(5, 5));
}

TEST_F(WhiteboardPointerDrawingTest, LaserTrailFadesTowardsItsOldestPoint) {
    // Twelve points 100 apart along y 200, the pointer itself far away.
    std::vector<QPointF> trail;
    for (int i = 0; i < 12; ++i)
        trail.emplace_back(100 + 100 * i, 200);
    const QImage image = drawn({QPointF(800, 900), trail, PointerStyle::laser});
    for (int i = 1; i < 12; ++i) {
        const double share = i / 12.0;
        const double width = share * 0.35 * 35;
        const double alpha = 0.45 * share;
        const int middle = 100 * i + 50;
        // The ink across the segment: its width at its alpha (the blue
        // channel, 0.15, is the darkest).
        const double ink = width * alpha * 0.85;
        EXPECT_NEAR(test::inkDownColumn(image, middle, 1), ink, 0.03 * ink + 0.01) << "segment " << i;
        // From 2 pixels wide on, the row through its middle is fully covered.
        if (width >= 2) {
            EXPECT_NEAR(qGreen(image.pixel(middle, 200)), over(0.2, alpha), 1) << "segment " << i;
        }
    }
    EXPECT_EQ(image.pixel(50, 200), kPlainWhite);  // before the oldest point

    const QImage single = drawn({QPointF(800, 900), {QPointF(300, 200)}, PointerStyle::laser});
    EXPECT_EQ(test::inkBounds(single.copy(0, 0, 1600, 700)), QRect());
}

}  // namespace
}  // namespace rendivo

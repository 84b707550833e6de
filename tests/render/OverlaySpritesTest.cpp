/*
 * Tests OverlaySprites, a cache of generated images: a glow, a ring, text badges, and shadows,
 * masks and borders for panels and webcam shapes. Each getter returns an optional QImage that is
 * empty when the sizes cannot be drawn. Equal cacheKey values show that a repeated request got the
 * cached image back, and spriteCount reports the entries held. Sizes are rounded before keying,
 * and a badge is keyed by its key string and style but not its text. A new entry empties the cache
 * once it holds more than two hundred.
 */
#include "render/OverlaySprites.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace rendivo {
namespace {

int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST(OverlaySpritesTest, GlowIsSolidInsideAndFadesToTheEdge) {
    OverlaySprites sprites;
    const std::optional<QImage> glow = sprites.glow();
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->size(), QSize(256, 256));
    EXPECT_EQ(glow->format(), QImage::Format_ARGB32_Premultiplied);
    // Pixel centres at radius 57 in four directions, and the centre.
    for (const QPoint p : {QPoint(128, 128), QPoint(185, 128), QPoint(70, 128), QPoint(128, 185), QPoint(128, 70)})
        EXPECT_EQ(glow->pixel(p), qRgba(255, 255, 255, 255)) << p.x() << "," << p.y();
    const int halfway = alphaAt(*glow, 128 + 92, 128);  // radius ≈ 92.5: halfway through the fade
    EXPECT_GT(halfway, 100);
    EXPECT_LT(halfway, 155);
    // The edge midpoints lie at radius 128 and the corners farther out, past the end of the fade.
    for (const QPoint p : {QPoint(0, 128), QPoint(255, 128), QPoint(0, 0), QPoint(255, 255)})
        EXPECT_LE(alphaAt(*glow, p.x(), p.y()), 3) << p.x() << "," << p.y();
}

TEST(OverlaySpritesTest, RingIsALineWithAHaloAndAnEmptyCentre) {
    OverlaySprites sprites;
    const std::optional<QImage> ring = sprites.ring();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->size(), QSize(256, 256));
    // On the circle of radius 117 about (128, 128).
    for (const QPoint p : {QPoint(245, 128), QPoint(11, 128), QPoint(128, 245), QPoint(128, 11)})
        EXPECT_EQ(ring->pixel(p), qRgba(255, 255, 255, 255)) << p.x() << "," << p.y();
    // Radius 0 and radius 68 are both inside the ring's empty centre.
    EXPECT_EQ(alphaAt(*ring, 128, 128), 0);
    EXPECT_EQ(alphaAt(*ring, 128, 60), 0);
    // Just outside and inside the 14-pixel line: the halo, neither opaque nor empty.
    for (const QPoint p : {QPoint(254, 128), QPoint(128, 20)}) {
        EXPECT_GT(alphaAt(*ring, p.x(), p.y()), 10) << p.x() << "," << p.y();
        EXPECT_LT(alphaAt(*ring, p.x(), p.y()), 250) << p.x() << "," << p.y();
    }
}

// A background opacity of 0.6 becomes alpha 153 (0.6 × 255) on the badge.
TextBadgeStyle badgeStyle() {
    TextBadgeStyle style;
    style.fontSize = 20;
    style.maxWidth = 240;
    style.inset = 10;
    style.cornerRadius = 6;
    style.backgroundOpacity = 0.6;
    return style;
}

// One line of the badge font, measured as on the badge's own pictures; the
// text layout places lines on whole pixels.
double lineHeight(const TextBadgeStyle& style) {
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    // 2835 dots per metre is 72 dots per inch.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    return std::ceil(QFontMetricsF(OverlaySprites::badgeFont(style.fontSize, style.weight, style.design), &device).height());
}

TEST(OverlaySpritesTest, TextBadgeKeyDecidesAndTextIsNotPartOfIt) {
    OverlaySprites sprites;
    const std::optional<QImage> first = sprites.textBadge(QStringLiteral("Ctrl+C"), QStringLiteral("key"), badgeStyle());
    const std::optional<QImage> second = sprites.textBadge(QStringLiteral("a different text"), QStringLiteral("key"), badgeStyle());
    ASSERT_TRUE(first && second);
    // The same key with a different text returns the very same image, while a larger font makes a
    // second entry.
    EXPECT_EQ(first->cacheKey(), second->cacheKey());
    TextBadgeStyle larger = badgeStyle();
    larger.fontSize = 28.6;
    const std::optional<QImage> third = sprites.textBadge(QStringLiteral("Ctrl+C"), QStringLiteral("key"), larger);
    ASSERT_TRUE(third);
    EXPECT_NE(third->cacheKey(), first->cacheKey());
    EXPECT_EQ(sprites.spriteCount(), 2);
}

TEST(OverlaySpritesTest, TextBadgeWrapsAndGrowsInHeightOnly) {
    OverlaySprites sprites;
    const TextBadgeStyle style = badgeStyle();
    const std::optional<QImage> single = sprites.textBadge(QStringLiteral("Save"), QStringLiteral("short"), style);
    const std::optional<QImage> wrapped = sprites.textBadge(
        QStringLiteral("A caption far longer than the badge may be wide, so it has to wrap"), QStringLiteral("long"), style);
    ASSERT_TRUE(single && wrapped);

    const double line = lineHeight(style);
    // With an inset of 10, one line of text is padded by 1.3 × 10 = 13 pixels, and the total is
    // rounded up.
    EXPECT_EQ(single->height(), static_cast<int>(std::ceil(line + 1.3 * style.inset)));
    EXPECT_LT(single->width(), 120);
    EXPECT_LE(wrapped->width(), style.maxWidth);
    EXPECT_GT(wrapped->width(), style.maxWidth - 40);
    // The line count is recovered from the height. It must be at least 3, and the height must be
    // exactly that many lines plus the padding.
    const double lines = std::round((wrapped->height() - 1.3 * style.inset) / line);
    EXPECT_GE(lines, 3);
    EXPECT_EQ(wrapped->height(), static_cast<int>(std::ceil(lines * line + 1.3 * style.inset)));

    // The background is black at the style's opacity; the text is white and
    // centred: as much white left of the middle as right of it.
    EXPECT_EQ(single->pixel(single->width() / 2, 1), qRgba(0, 0, 0, 153));
    long left = 0;
    long right = 0;
    for (int y = 0; y < single->height(); ++y)
        for (int x = 0; x < single->width(); ++x)
            (x < single->width() / 2 ? left : right) += qRed(single->pixel(x, y));
    EXPECT_GT(left, 0);
    EXPECT_NEAR(static_cast<double>(left) / right, 1.0, 0.35);
}

TEST(OverlaySpritesTest, BadgeFontKeepsFractionalSizeAndUnhinted) {
    // The fractional point size is kept, hinting is turned off, and the family is the system's
    // general font.
    const QFont plain = OverlaySprites::badgeFont(13.5, QFont::DemiBold, TextBadgeStyle::Design::standard);
    EXPECT_DOUBLE_EQ(plain.pointSizeF(), 13.5);
    EXPECT_EQ(plain.weight(), QFont::DemiBold);
    EXPECT_EQ(plain.hintingPreference(), QFont::PreferNoHinting);
    EXPECT_EQ(plain.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());

    const QFont rounded = OverlaySprites::badgeFont(13.5, QFont::Bold, TextBadgeStyle::Design::rounded);
    EXPECT_EQ(rounded.weight(), QFont::Bold);
    // The rounded design uses Comfortaa only where it is installed, and otherwise the plain
    // family.
    if (QFontDatabase::families().contains(QStringLiteral("Comfortaa")))
        EXPECT_EQ(rounded.family(), QStringLiteral("Comfortaa"));
    else
        EXPECT_EQ(rounded.family(), plain.family());
}

TEST(OverlaySpritesTest, CacheEmptiesWhenItHoldsMoreThanTwoHundred) {
    OverlaySprites sprites;
    // 201 distinct widths fill 201 entries. The next new size clears them all and is then the only
    // entry, returned again on a repeat.
    for (int i = 1; i <= 201; ++i)
        ASSERT_TRUE(sprites.panelMask(i, 4, 0));
    EXPECT_EQ(sprites.spriteCount(), 201);
    const std::optional<QImage> latest = sprites.panelMask(500, 4, 0);
    ASSERT_TRUE(latest);
    EXPECT_EQ(sprites.spriteCount(), 1);
    EXPECT_EQ(sprites.panelMask(500, 4, 0)->cacheKey(), latest->cacheKey());
}

struct MarginCase {
    const char* name;
    bool webcam;
    double width;
    double height;
    QSize expected;
};

// Panel totals are 24 at height 100 and 40 at height 400. Webcam totals are 72 at 300 and 16 at
// 40, and 160.5 by 99.6 is rounded to 161 by 100 before the margin is added.
const MarginCase kMarginCases[] = {
    {"panelMinimumMargin", false, 160, 100, {160 + 24, 100 + 24}},
    {"panelMarginFromHeight", false, 160, 400, {160 + 40, 400 + 40}},
    {"panelRoundsBeforeMargin", false, 160.5, 99.6, {161 + 24, 100 + 24}},
    {"webcamMarginFromHeight", true, 300, 300, {300 + 72, 372}},
    {"webcamMinimumMargin", true, 50, 40, {50 + 16, 40 + 16}},
};

class OverlaySpritesMarginTest : public testing::TestWithParam<MarginCase> {};

TEST_P(OverlaySpritesMarginTest, ShadowIsLargerByItsMargin) {
    const MarginCase& c = GetParam();
    OverlaySprites sprites;
    const std::optional<QImage> shadow = c.webcam ? sprites.shapeShadow(WebcamShape::roundedRectangle, c.width, c.height)
                                                  : sprites.panelShadow(c.width, c.height, 10);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->size(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlaySpritesMarginTest, testing::ValuesIn(kMarginCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OverlaySpritesTest, ShadowFallsBelowTheOpaqueBody) {
    OverlaySprites sprites;
    for (const bool webcam : {false, true}) {
        const std::optional<QImage> shadow =
            webcam ? sprites.shapeShadow(WebcamShape::circle, 300, 300) : sprites.panelShadow(300, 300, 20);
        ASSERT_TRUE(shadow);
        // These are the per-side margins for a 300-pixel body.
        const int margin = webcam ? 36 : 15;
        const int middle = shadow->width() / 2;
        EXPECT_EQ(shadow->pixel(middle, shadow->height() / 2), qRgba(0, 0, 0, 255)) << webcam;
        // The shadow is moved down: more of it under the body than above it.
        const int below = alphaAt(*shadow, middle, shadow->height() - margin / 2);
        const int above = alphaAt(*shadow, middle, margin / 2);
        EXPECT_GT(below, above) << webcam;
        EXPECT_GT(below, 20) << webcam;
        EXPECT_LT(below, 255 * 0.56) << webcam;
    }
}

TEST(OverlaySpritesTest, MasksAreOpaqueWhiteInsideTheirShape) {
    OverlaySprites sprites;
    const std::optional<QImage> panel = sprites.panelMask(200, 100, 30);
    const std::optional<QImage> circle = sprites.shapeMask(WebcamShape::circle, 100, 100);
    const std::optional<QImage> rounded = sprites.shapeMask(WebcamShape::roundedRectangle, 100, 100);
    ASSERT_TRUE(panel && circle && rounded);
    // A corner radius of 30 cuts only the corners, so the middle of the top row is still inside.
    EXPECT_EQ(panel->pixel(100, 50), qRgba(255, 255, 255, 255));
    EXPECT_EQ(panel->pixel(100, 1), qRgba(255, 255, 255, 255));
    EXPECT_EQ(alphaAt(*panel, 0, 0), 0);
    EXPECT_EQ(circle->pixel(50, 50), qRgba(255, 255, 255, 255));
    EXPECT_EQ(alphaAt(*circle, 8, 8), 0);
    EXPECT_EQ(alphaAt(*rounded, 8, 8), 255);  // radius 16: (8, 8) lies inside the rounded corner's square but inside
    EXPECT_EQ(alphaAt(*rounded, 0, 0), 0);
}

TEST(OverlaySpritesTest, SizesAreRoundedHalfAwayFromZeroBeforeKeying) {
    OverlaySprites sprites;
    // 100.5 rounds to 101 and shares its entry, while 100.4 rounds to 100, leaving two entries.
    const std::optional<QImage> a = sprites.shapeMask(WebcamShape::circle, 100.5, 80);
    const std::optional<QImage> b = sprites.shapeMask(WebcamShape::circle, 101, 80);
    const std::optional<QImage> c = sprites.shapeMask(WebcamShape::circle, 100.4, 80);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->cacheKey(), b->cacheKey());
    EXPECT_EQ(a->width(), 101);
    EXPECT_EQ(c->width(), 100);
    EXPECT_EQ(sprites.spriteCount(), 2);
    // A computed size below 1 is made 1.
    const std::optional<QImage> tiny = sprites.panelMask(0.2, -3, 0);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size(), QSize(1, 1));
}

TEST(OverlaySpritesTest, BorderKeyCarriesTenTimesTheLineWidthTruncated) {
    OverlaySprites sprites;
    const std::optional<QImage> a = sprites.panelBorder(200, 100, 12, 1.5);
    const std::optional<QImage> b = sprites.panelBorder(200, 100, 12, 1.59);  // also "-15"
    const std::optional<QImage> c = sprites.panelBorder(200, 100, 12, 1.6);   // "-16"
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->cacheKey(), b->cacheKey());
    EXPECT_NE(a->cacheKey(), c->cacheKey());
    // The white line touches the edge; the middle stays empty.
    EXPECT_GT(alphaAt(*a, 100, 0), 150);
    EXPECT_EQ(alphaAt(*a, 100, 50), 0);
}

TEST(OverlaySpritesTest, SizesThatCannotBeDrawnGiveNoSprite) {
    OverlaySprites sprites;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Sizes that are not a number or are as large as 1e9, a font size that is not a number, and a
    // huge maximum width each return nothing and leave the cache empty.
    EXPECT_FALSE(sprites.panelShadow(nan, 100, 4));
    EXPECT_FALSE(sprites.panelMask(100, 1e9, 4));
    EXPECT_FALSE(sprites.panelBorder(100, 100, 4, nan));
    EXPECT_FALSE(sprites.shapeShadow(WebcamShape::circle, 1e9, 100));
    EXPECT_FALSE(sprites.shapeMask(WebcamShape::circle, 100, nan));
    TextBadgeStyle style = badgeStyle();
    style.fontSize = nan;
    EXPECT_FALSE(sprites.textBadge(QStringLiteral("x"), QStringLiteral("k"), style));
    style = badgeStyle();
    style.maxWidth = 1e9;
    EXPECT_FALSE(sprites.textBadge(QStringLiteral("x"), QStringLiteral("k"), style));
    EXPECT_EQ(sprites.spriteCount(), 0);
}

}  // namespace
}  // namespace rendivo

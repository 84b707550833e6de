/*
 * Tests LiveAnnotationRenderer, which paints one LiveAnnotationItem. The item's points are
 * normalised, so draw maps them through a point function onto a QPainter, reveals them up to a
 * fraction, scales widths by a reference length, and returns the rectangle it may have painted.
 * trimPolyline and revealFraction are tested directly. Each picture is a 400-pixel square whose
 * mapping multiplies normalised points by the side. Summing alpha turns drawn ink into an area in
 * pixels, so strokes, dots and arrow heads can be compared against their geometry.
 */
#include "render/LiveAnnotationRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace rendivo {
namespace {

constexpr int kSide = 400;

// Premultiplied ARGB filled transparent, so any alpha afterwards is ink.
QImage canvas(QColor fill = Qt::transparent) {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QPointF onCanvas(NormalizedPoint point) {
    return QPointF(point.x * kSide, point.y * kSide);
}

// By default the reference length equals the canvas side, so a width of 0.01 is 4 pixels, and the
// canvas stays transparent with no text placeholder.
QImage drawn(const LiveAnnotationItem& item, double fraction, double referenceLength = kSide,
             QColor fill = Qt::transparent, TextPlaceholder placeholder = TextPlaceholder::none) {
    QImage image = canvas(fill);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    LiveAnnotationRenderer::draw(item, onCanvas, painter, fraction, referenceLength, placeholder);
    return image;
}

// Red ink lets later checks tell the item's colour from a grey placeholder or fill.
LiveAnnotationItem mark(LiveAnnotationItem::Kind kind, std::vector<NormalizedPoint> points, double width = 0.01) {
    LiveAnnotationItem item;
    item.kind = kind;
    item.points = std::move(points);
    item.width = width;
    item.color = WhiteboardColor{1, 0, 0};
    return item;
}

// Covered area in pixels: the alpha of every pixel summed.
double coverage(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

// For a horizontal line, this is its thickness in pixels at that column.
double columnCoverage(const QImage& image, int x) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

// Exact zero means no pixel received any alpha at all.
bool blank(const QImage& image) {
    return coverage(image) == 0;
}

struct WidthCase {
    const char* name;
    double width;
    double referenceLength;
    double expectedLineWidth;
};

// 0.0001 × 1080 is about 0.1 pixel and must still draw 1 pixel. 0.01 × 400 gives 4, and a width
// that is not a number falls back to 1.
const WidthCase kWidthCases[] = {
    {"tinyWidthStillOnePixel", 0.0001, 1080, 1},
    {"relativeToTheReference", 0.01, 400, 4},
    {"notANumberIsOnePixel", std::nan(""), 400, 1},
};

class LiveAnnotationWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(LiveAnnotationWidthTest, PenLineWidth) {
    const WidthCase& c = GetParam();
    const LiveAnnotationItem pen = mark(LiveAnnotationItem::Kind::pen, {{0.1, 0.5}, {0.9, 0.5}}, c.width);
    // Column 200 is the middle of a line from x 40 to x 360, far from its caps.
    EXPECT_NEAR(columnCoverage(drawn(pen, 1, c.referenceLength), 200), c.expectedLineWidth, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveAnnotationWidthTest, testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LiveAnnotationRendererTest, PenRevealsAlongItsLength) {
    const LiveAnnotationItem pen = mark(LiveAnnotationItem::Kind::pen, {{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.5}});
    // The line runs from x 40 to 360, a length of 320, so half reaches x 200. Column 190 is inked
    // and column 210 is empty. A fraction of 7 must draw the same as 1.
    const QImage half = drawn(pen, 0.5);
    EXPECT_GT(columnCoverage(half, 190), 3);
    EXPECT_EQ(columnCoverage(half, 210), 0);
    EXPECT_GT(columnCoverage(drawn(pen, 1), 350), 3);
    EXPECT_TRUE(blank(drawn(pen, 0)));
    EXPECT_EQ(drawn(pen, 1), drawn(pen, 7));
}

TEST(LiveAnnotationRendererTest, OnePointPenIsADotOfTheLineWidth) {
    const LiveAnnotationItem pen = mark(LiveAnnotationItem::Kind::pen, {{0.5, 0.5}}, 0.05);  // lw 20
    // A 20-pixel dot has radius 10, so its area is π × 100, about 314.
    EXPECT_NEAR(coverage(drawn(pen, 1)), M_PI * 10 * 10, 8);
}

TEST(LiveAnnotationRendererTest, HighlighterDotIsLargerAndMultiplies) {
    LiveAnnotationItem dot = mark(LiveAnnotationItem::Kind::highlighter, {{0.5, 0.5}}, 0.01);  // lw 4 → 14
    const QImage alone = drawn(dot, 1);
    // Radius 7 gives π × 49 of area at alpha 0.55, about 85 pixels of coverage. Opacity 0.5 halves
    // the centre alpha to 0.275.
    EXPECT_NEAR(coverage(alone), M_PI * 7 * 7 * 0.55, 4);
    EXPECT_NEAR(qAlpha(alone.pixel(200, 200)), 0.55 * 255, 1.5);
    dot.opacity = 0.5;
    EXPECT_NEAR(qAlpha(drawn(dot, 1).pixel(200, 200)), 0.275 * 255, 1.5);

    // Red over grey multiplies: red stays, green and blue fall to 0.45 of it.
    dot.opacity = 1;
    const QRgb over = drawn(dot, 1, kSide, QColor(200, 200, 200)).pixel(200, 200);
    EXPECT_NEAR(qRed(over), 200, 2);
    EXPECT_NEAR(qGreen(over), 90, 2);
    EXPECT_NEAR(qBlue(over), 90, 2);
}

TEST(LiveAnnotationRendererTest, ArrowTipFollowsTheFractionWithAFullHead) {
    // lw 4: head 12.8 long and 10.4 wide.
    const LiveAnnotationItem arrow = mark(LiveAnnotationItem::Kind::arrow, {{0.1, 0.5}, {0.9, 0.5}});
    // The tip lies at 40 + 0.25 × 320 = 120.
    const QImage quarter = drawn(arrow, 0.25);  // tip at x 120
    EXPECT_GT(qAlpha(quarter.pixel(118, 200)), 100);
    EXPECT_EQ(qAlpha(quarter.pixel(122, 200)), 0);
    // Beside the shaft, inside the head's width.
    EXPECT_GT(qAlpha(quarter.pixel(109, 196)), 200);
    // Column 100 is 20 behind the tip, beyond the 12.8-long head. Row 196 lies outside the 4-wide
    // shaft centred on row 200, so nothing is painted there.
    EXPECT_EQ(qAlpha(quarter.pixel(100, 196)), 0);
    // The head narrows linearly toward the tip. Pixel centre 109.5 is 10.5 behind it, so the
    // column holds 10.4 × 10.5 / 12.8, about 8.5 pixels.
    EXPECT_NEAR(columnCoverage(quarter, 109), 10.4 * (120 - 109.5) / 12.8, 1);

    const QImage whole = drawn(arrow, 1);
    EXPECT_GT(qAlpha(whole.pixel(358, 200)), 100);
    // At fraction 1 the tip is at 360, and column 349 sits 10.5 behind it, giving the same 8.5.
    EXPECT_NEAR(columnCoverage(whole, 349), 10.4 * (360 - 349.5) / 12.8, 1);
}

TEST(LiveAnnotationRendererTest, ArrowOfHalfAUnitOrLessDrawsNothing) {
    EXPECT_TRUE(blank(drawn(mark(LiveAnnotationItem::Kind::arrow, {{0.5, 0.5}, {0.5011, 0.5}}), 1)));  // 0.44
    // Fraction 0.0005 of the 320-unit arrow is 0.16 units, under half a unit, and a one-point
    // arrow has no length at all.
    EXPECT_TRUE(blank(drawn(mark(LiveAnnotationItem::Kind::arrow, {{0.1, 0.5}, {0.9, 0.5}}), 0.0005)));
    EXPECT_TRUE(blank(drawn(mark(LiveAnnotationItem::Kind::arrow, {{0.1, 0.5}}), 1)));
    EXPECT_FALSE(blank(drawn(mark(LiveAnnotationItem::Kind::arrow, {{0.5, 0.5}, {0.502, 0.5}}), 1)));  // 0.8
}

TEST(LiveAnnotationRendererTest, ShapesAreWholeAtEveryFractionAboveZeroAndInsideTheirCorners) {
    for (const auto kind : {LiveAnnotationItem::Kind::rectangle, LiveAnnotationItem::Kind::ellipse}) {
        // The corners are given bottom-right first, so the shape must not depend on the order of
        // its two points. Any fraction above zero draws it whole.
        const LiveAnnotationItem shape = mark(kind, {{0.75, 0.75}, {0.25, 0.25}});
        const QImage whole = drawn(shape, 1);
        EXPECT_EQ(drawn(shape, 0.01), whole);
        EXPECT_TRUE(blank(drawn(shape, 0)));
        // The 4-pixel stroke lies inside the spanned rectangle (100…300).
        EXPECT_EQ(qAlpha(whole.pixel(99, 200)), 0);
        EXPECT_GT(qAlpha(whole.pixel(101, 200)), 200);
        EXPECT_GT(qAlpha(whole.pixel(298, 200)), 200);
        EXPECT_EQ(qAlpha(whole.pixel(300, 200)), 0);
        EXPECT_EQ(qAlpha(whole.pixel(200, 200)), 0);
    }
    // Pixel (102, 102) lies on the rectangle's stroke near its corner, but the ellipse's curve
    // passes well inside that corner.
    const QImage rectangle = drawn(mark(LiveAnnotationItem::Kind::rectangle, {{0.25, 0.25}, {0.75, 0.75}}), 1);
    EXPECT_GT(qAlpha(rectangle.pixel(102, 102)), 200);
    const QImage ellipse = drawn(mark(LiveAnnotationItem::Kind::ellipse, {{0.25, 0.25}, {0.75, 0.75}}), 1);
    EXPECT_EQ(qAlpha(ellipse.pixel(102, 102)), 0);
}

TEST(LiveAnnotationRendererTest, EmptyTextShowsTheGreyPlaceholderOnItsBackground) {
    LiveAnnotationItem text = mark(LiveAnnotationItem::Kind::text, {{0.25, 0.25}});
    text.fontScale = 0.08;  // 32 units
    const QImage image = drawn(text, 1, kSide, Qt::transparent, TextPlaceholder::shown);
    // The background reaches 0.25 × fs left of and 0.15 × fs above the anchor.
    EXPECT_NEAR(qAlpha(image.pixel(100 - 5, 100 - 2)), 0.35 * 255, 2);
    // With a font scale of 32 units, 0.25 × 32 = 8 and 0.15 × 32 = 4.8, so the background starts
    // at x 92 and y 95.2. Pixel (95, 98) is inside at alpha 0.35, while (90, 100) and (100, 93)
    // are outside.
    EXPECT_EQ(qAlpha(image.pixel(100 - 10, 100)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 100 - 7)), 0);
    int brightest = 0;
    for (int y = 100; y < 150; ++y)
        for (int x = 100; x < 180; ++x) {
            const QRgb p = image.pixel(x, y);
            // Equal red and green show the placeholder is grey rather than the item's red.
            EXPECT_EQ(qRed(p), qGreen(p));
            brightest = std::max(brightest, qRed(p));
        }
    // Grey 0.6 at 0.8 over the 0.35 black: about 0.6 × 0.8 × 255.
    EXPECT_NEAR(brightest, 0.6 * 0.8 * 255, 12);

    // A text that holds an empty string must look the same as one with no value. Once real text
    // exists, the placeholder setting changes nothing and the red ink appears.
    text.text = QString();
    EXPECT_EQ(drawn(text, 1, kSide, Qt::transparent, TextPlaceholder::shown), image);
    text.text = QStringLiteral("Hello");
    const QImage coloured = drawn(text, 1);
    EXPECT_EQ(drawn(text, 1, kSide, Qt::transparent, TextPlaceholder::shown), coloured);
    bool red = false;
    for (int x = 100; x < 200; ++x)
        red |= qRed(coloured.pixel(x, 115)) > 2 * qGreen(coloured.pixel(x, 115)) + 40;
    EXPECT_TRUE(red);
}

TEST(LiveAnnotationRendererTest, EmptyTextNotBeingTypedDrawsNothing) {
    // A text its author emptied must not burn a placeholder into a movie.
    LiveAnnotationItem text = mark(LiveAnnotationItem::Kind::text, {{0.25, 0.25}});
    text.fontScale = 0.08;
    // Without TextPlaceholder::shown, both an absent text and an empty string paint nothing and
    // return an empty rectangle.
    for (const std::optional<QString>& content : {std::optional<QString>(), std::optional<QString>(QString())}) {
        text.text = content;
        QImage image = canvas();
        QPainter painter(&image);
        EXPECT_TRUE(LiveAnnotationRenderer::draw(text, onCanvas, painter, 1, kSide).isEmpty());
        painter.end();
        EXPECT_TRUE(blank(image));
    }
}

TEST(LiveAnnotationRendererTest, TinyFontScaleDrawsAtSizeSix) {
    LiveAnnotationItem tiny = mark(LiveAnnotationItem::Kind::text, {{0.25, 0.25}});
    tiny.text = QStringLiteral("Note");
    tiny.fontScale = 0.001;
    LiveAnnotationItem six = tiny;
    six.fontScale = 6.0 / kSide;
    // 0.001 × 400 = 0.4 units is raised to a size of 6, so it must match a scale of exactly 6 /
    // 400.
    EXPECT_EQ(drawn(tiny, 1), drawn(six, 1));
    EXPECT_FALSE(blank(drawn(tiny, 1)));
}

TEST(LiveAnnotationRendererTest, PolylineOfLengthZeroIsWholeAtEveryFraction) {
    // Three equal points have length zero, so even a fraction of 1e-9 must draw the whole dot.
    const LiveAnnotationItem pen = mark(LiveAnnotationItem::Kind::pen, {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}}, 0.05);
    const QImage whole = drawn(pen, 1);
    EXPECT_FALSE(blank(whole));
    EXPECT_EQ(drawn(pen, 0.3), whole);
    EXPECT_EQ(drawn(pen, 1e-9), whole);
}

TEST(LiveAnnotationRendererTest, PointsThatAreNotNumbersDrawNothing) {
    for (const auto kind : {LiveAnnotationItem::Kind::pen, LiveAnnotationItem::Kind::highlighter,
                            LiveAnnotationItem::Kind::arrow, LiveAnnotationItem::Kind::rectangle,
                            LiveAnnotationItem::Kind::ellipse, LiveAnnotationItem::Kind::text}) {
        // A single point that is not a number or is infinite blanks the whole item, for every kind
        // and at both fractions.
        const LiveAnnotationItem item = mark(kind, {{0.2, 0.2}, {std::nan(""), 0.5}, {INFINITY, 0.7}});
        EXPECT_TRUE(blank(drawn(item, 1)));
        EXPECT_TRUE(blank(drawn(item, 0.5)));
    }
    LiveAnnotationItem text = mark(LiveAnnotationItem::Kind::text, {{0.2, 0.2}});
    text.fontScale = std::nan("");
    EXPECT_TRUE(blank(drawn(text, 1)));
}

// Opacity is clamped into the range 0 to 1. A value of 3 gives alpha 255, 0.5 gives about 128, and
// −1 gives nothing.
TEST(LiveAnnotationRendererTest, OpacityIsClampedIntoTheColour) {
    LiveAnnotationItem pen = mark(LiveAnnotationItem::Kind::pen, {{0.5, 0.5}}, 0.05);
    pen.opacity = 3;
    EXPECT_EQ(qAlpha(drawn(pen, 1).pixel(200, 200)), 255);
    pen.opacity = 0.5;
    EXPECT_NEAR(qAlpha(drawn(pen, 1).pixel(200, 200)), 128, 1);
    pen.opacity = -1;
    EXPECT_TRUE(blank(drawn(pen, 1)));
}

// Each item kind is tested with wide strokes, a two-line text with ascenders and descenders, and
// an empty text with its placeholder. The box around every inked pixel must fit inside the
// returned rectangle.
TEST(LiveAnnotationRendererTest, EverythingPaintedLiesInTheReturnedRectangle) {
    using Kind = LiveAnnotationItem::Kind;
    LiveAnnotationItem text = mark(Kind::text, {{0.3, 0.3}});
    text.text = QStringLiteral("Tall gyp\nlines");
    text.fontScale = 0.09;
    const LiveAnnotationItem items[] = {
        mark(Kind::pen, {{0.1, 0.5}, {0.3, 0.2}, {0.6, 0.9}, {0.8, 0.1}}, 0.03),
        mark(Kind::pen, {{0.5, 0.5}}, 0.05),
        mark(Kind::highlighter, {{0.2, 0.2}, {0.8, 0.8}}, 0.02),
        mark(Kind::arrow, {{0.9, 0.1}, {0.2, 0.7}}, 0.02),
        mark(Kind::rectangle, {{0.2, 0.3}, {0.6, 0.5}}, 0.03),
        mark(Kind::ellipse, {{0.2, 0.3}, {0.6, 0.5}}, 0.03),
        text,
        mark(Kind::text, {{0.5, 0.5}}),
    };
    for (const LiveAnnotationItem& item : items) {
        QImage image = canvas();
        QRectF painted;
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painted = LiveAnnotationRenderer::draw(item, onCanvas, painter, 1, kSide, TextPlaceholder::shown);
        }
        QRect ink;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << static_cast<int>(item.kind);
        EXPECT_TRUE(painted.contains(QRectF(ink))) << static_cast<int>(item.kind);
    }
    QImage image = canvas();
    QPainter painter(&image);
    // Fraction 0 paints nothing and must return an empty rectangle.
    EXPECT_TRUE(LiveAnnotationRenderer::draw(items[0], onCanvas, painter, 0, kSide).isEmpty());
}

struct TrimCase {
    const char* name;
    std::vector<QPointF> points;
    double fraction;
    std::vector<QPointF> expected;
};

// A fraction of 1e-6 of a 10-long line keeps 1e-5. Half of a 20-long path lands exactly on the
// corner and adds no point. A repeated point is kept as is, and half of the remaining 10 is 5.
const TrimCase kTrimCases[] = {
    {"halfOfAStraightLine", {{0, 0}, {10, 0}}, 0.5, {{0, 0}, {5, 0}}},
    {"wholeAtOne", {{0, 0}, {10, 0}, {10, 10}}, 1, {{0, 0}, {10, 0}, {10, 10}}},
    {"wholeAboveOne", {{0, 0}, {10, 0}}, 1.5, {{0, 0}, {10, 0}}},
    {"intoTheSecondSegment", {{0, 0}, {10, 0}, {10, 10}}, 0.75, {{0, 0}, {10, 0}, {10, 5}}},
    {"endOfTheFirstSegment", {{0, 0}, {10, 0}, {10, 10}}, 0.5, {{0, 0}, {10, 0}}},
    {"justAboveZero", {{0, 0}, {10, 0}}, 1e-6, {{0, 0}, {1e-5, 0}}},
    {"onePoint", {{3, 3}}, 0.5, {{3, 3}}},
    {"noPoints", {}, 0.5, {}},
    {"lengthZero", {{2, 2}, {2, 2}}, 0.5, {{2, 2}, {2, 2}}},
    {"skipsARepeatedPoint", {{0, 0}, {0, 0}, {10, 0}}, 0.5, {{0, 0}, {0, 0}, {5, 0}}},
};

class TrimPolylineTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimPolylineTest, KeepsTheLeadingPart) {
    const TrimCase& c = GetParam();
    const std::vector<QPointF> trimmed = LiveAnnotationRenderer::trimPolyline(c.points, c.fraction);
    // The sizes must match first, since the loop below indexes both vectors.
    ASSERT_EQ(trimmed.size(), c.expected.size());
    for (size_t i = 0; i < trimmed.size(); ++i) {
        EXPECT_NEAR(trimmed[i].x(), c.expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(trimmed[i].y(), c.expected[i].y(), 1e-9) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimPolylineTest, testing::ValuesIn(kTrimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fraction is (time − t) / drawDuration within 0 to 1, so 10.3 gives 0.3 / 0.6 = 0.5. A
// duration of 0.01, or one that is not a number, already gives 1 at the start time.
TEST(LiveAnnotationRendererTest, RevealFractionFollowsTheDrawDuration) {
    LiveAnnotationItem item;
    item.t = 10;
    item.drawDuration = 0.6;
    EXPECT_DOUBLE_EQ(LiveAnnotationRenderer::revealFraction(item, 9), 0);
    EXPECT_NEAR(LiveAnnotationRenderer::revealFraction(item, 10.3), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(LiveAnnotationRenderer::revealFraction(item, 10.6), 1);
    EXPECT_DOUBLE_EQ(LiveAnnotationRenderer::revealFraction(item, 20), 1);
    item.drawDuration = 0.01;
    EXPECT_DOUBLE_EQ(LiveAnnotationRenderer::revealFraction(item, 10), 1);
    item.drawDuration = std::nan("");
    EXPECT_DOUBLE_EQ(LiveAnnotationRenderer::revealFraction(item, 10), 1);
}

}  // namespace
}  // namespace rendivo

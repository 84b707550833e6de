/*
 * Checks the whiteboard's geometry queries against tables of named cases: topmostItem and
 * WhiteboardStroke::isHit for what a point touches, itemFrame for each kind of item's box, and
 * textFrame for multi-line text and for sizes that are not finite. Each row's name becomes its
 * gtest case name. Expected text frames are built only when a case runs, by measuring the same
 * string at the same size that the frame code is expected to measure.
 */
#include "whiteboard/WhiteboardItemGeometry.h"

#include "WhiteboardTestBoards.h"
#include "render/SharedDrawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string_view>

namespace rendivo {
namespace {

using test::arrowItem;
using test::imageItem;
using test::rectangleItem;
using test::strokeThrough;
using test::textItem;

// The size-related cases expect a text of this size never to be hit, and expect its frame not to
// be finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- hits: the eraser on strokes, the selection on items ----

struct HitCase {
    // Becomes the case's name through the generator on INSTANTIATE_TEST_SUITE_P, so it may hold
    // only letters, digits and underscores.
    std::string_view name;
    // Searched with topmostItem when not empty; otherwise `stroke` is tested
    // with isHit.
    QList<WhiteboardItem> items;
    WhiteboardStroke stroke;
    QPointF point;
    double reach;                    // the tolerance, or the eraser's radius
    std::optional<size_t> hitIndex;  // the item found; for a stroke, 0 when hit
};

// The frame spans 100 to 150 on each axis. With reach 8 the cases find it from 92 up to, but not
// including, 158, so the grown area keeps its left and top edges and drops its right and bottom
// ones.
const WhiteboardItem kImage = imageItem(QStringLiteral("/nowhere.png"), QRectF(100, 100, 50, 50));
// kLower covers 0..100 and kUpper covers 50..150. So (75,75) lies in both and the later item in
// the list wins, while (20,20) lies only in kLower.
const WhiteboardItem kLower = rectangleItem(QRectF(0, 0, 100, 100), 2);
const WhiteboardItem kUpper = rectangleItem(QRectF(50, 50, 100, 100), 2);

// Arrow cases allow the arrow's full width plus the tolerance, 4 + 8 = 12 from the shaft. Stroke
// cases allow half the width plus the radius, 2 + 10 = 12. A point at 12.1 misses in both.
const HitCase kHitCases[] = {
    {"ArrowWithinFullWidthPlusTolerance", {arrowItem({0, 0}, {100, 0}, 4)}, {}, {50, 12}, 8, 0},
    {"ArrowJustBeyondFullWidthPlusTolerance", {arrowItem({0, 0}, {100, 0}, 4)}, {}, {50, 12.1}, 8, std::nullopt},
    {"ArrowPastItsTipMeasuredToTheTip", {arrowItem({0, 0}, {100, 0}, 4)}, {}, {110, 8}, 8, std::nullopt},
    {"StrokeWithinHalfWidthPlusRadius", {}, strokeThrough({{0, 0}, {100, 0}}, 4), {50, 12}, 10, 0},
    {"StrokeJustBeyondHalfWidthPlusRadius", {}, strokeThrough({{0, 0}, {100, 0}}, 4), {50, 12.1}, 10, std::nullopt},
    {"StrokeOfOnePointHitTwelveAway", {}, strokeThrough({{0, 0}}, 4), {12, 0}, 10, 0},
    {"StrokeOfOnePointMissedJustBeyond", {}, strokeThrough({{0, 0}}, 4), {0, 12.1}, 10, std::nullopt},
    {"StrokeWithoutPointsNeverHit", {}, strokeThrough({}, 1000), {0, 0}, 1000, std::nullopt},
    {"StrokeSegmentOfZeroLengthMeasuredToItsPoint", {}, strokeThrough({{5, 5}, {5, 5}}, 0), {5, 15}, 10, 0},
    {"StrokeHitOnALaterSegment", {}, strokeThrough({{0, 0}, {10, 0}, {10, 100}}, 2), {15, 90}, 4, 0},
    {"OverlappingRectanglesGiveTheLater", {kLower, kUpper}, {}, {75, 75}, 8, 1},
    {"RectangleHitInItsWholeArea", {kLower, kUpper}, {}, {20, 20}, 0, 0},
    {"ImageGrownOnTheLeftIncluded", {kImage}, {}, {92, 120}, 8, 0},
    {"ImageGrownOnTheTopIncluded", {kImage}, {}, {120, 92}, 8, 0},
    {"ImageGrownOnTheRightExcluded", {kImage}, {}, {158, 120}, 8, std::nullopt},
    {"ImageGrownOnTheBottomExcluded", {kImage}, {}, {120, 158}, 8, std::nullopt},
    {"ImageJustInsideTheGrownRight", {kImage}, {}, {157.9, 120}, 8, 0},
    {"RectangleOfNegativeWidthHitWhereItLies", {rectangleItem(QRectF(100, 0, -50, 20), 1)}, {}, {75, 10}, 0, 0},
    {"RectangleOfNegativeWidthMissedWhereItsOriginSays",
     {rectangleItem(QRectF(100, 0, -50, 20), 1)}, {}, {125, 10}, 0, std::nullopt},
    {"TextHitAtItsTopLeft", {textItem(QStringLiteral("Hi"), {10, 10}, 20)}, {}, {10, 10}, 0, 0},
    {"TextOfNaNSizeNeverHit", {textItem(QStringLiteral("Hi"), {10, 10}, kNaN)}, {}, {10, 10}, 1e9, std::nullopt},
    {"NothingToHit", {}, strokeThrough({}, 0), {0, 0}, 8, std::nullopt},
};

class WhiteboardHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(WhiteboardHitTest, FindsWhatThePointTouches) {
    const HitCase& c = GetParam();
    if (c.items.empty()) {
        EXPECT_EQ(c.stroke.isHit(c.point, c.reach), c.hitIndex.has_value());
        return;
    }
    const std::optional<WhiteboardItem> found = topmostItem(c.point, c.items, c.reach);
    // An assertion, so a found item with no expected index stops here rather than dereferencing an
    // empty hitIndex below.
    ASSERT_EQ(found.has_value(), c.hitIndex.has_value());
    if (found) {
        // Items are matched by id, not compared whole.
        EXPECT_EQ(found->id(), c.items.at(*c.hitIndex).id());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardHitTest, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- frames ----

QRectF measuredAt(QPointF origin, const QString& shown, double size) {
    // Measures the same attributed text, in black at the given size, and places the measure at the
    // origin; value() assumes the measure succeeded.
    return QRectF(origin, measuredTextSize(whiteboardAttributedText(shown, Qt::black, size)).value());
}

struct FrameCase {
    std::string_view name;
    WhiteboardItem item;
    std::function<QRectF()> expected;  // measuring needs the application's fonts
};

// An empty text is framed as if it read "Text", while spaces are measured as themselves. An
// arrow's box runs from the lesser to the greater coordinate of its ends, here 10..110 by 20..50,
// whatever its width. Image and rectangle frames come back unchanged, negative width included.
const FrameCase kFrameCases[] = {
    {"EmptyTextHasTheFrameOfTheWordText", textItem(QString(), {3, 4}, 30), [] { return measuredAt({3, 4}, QStringLiteral("Text"), 30); }},
    {"SpacesAreTextOfTheirOwn", textItem(QStringLiteral("   "), {3, 4}, 30), [] { return measuredAt({3, 4}, QStringLiteral("   "), 30); }},
    {"TextIsTheMeasurePlacedAtItsOrigin", textItem(QStringLiteral("Hello"), {-7, 12.5}, 24),
     [] { return measuredAt({-7, 12.5}, QStringLiteral("Hello"), 24); }},
    {"TextOfTwoLines", textItem(QStringLiteral("one\ntwo"), {0, 0}, 24),
     [] { return measuredAt({0, 0}, QStringLiteral("one\ntwo"), 24); }},
    {"ArrowBoxIgnoresWidthAndHead", arrowItem({110, 20}, {10, 50}, 40), [] { return QRectF(10, 20, 100, 30); }},
    {"ImageFrameAsStored", imageItem(QStringLiteral("/a.png"), QRectF(5, 6, -7, 8)), [] { return QRectF(5, 6, -7, 8); }},
    {"RectangleFrameAsStored", rectangleItem(QRectF(1, 2, 3, 4), 9), [] { return QRectF(1, 2, 3, 4); }},
};

class WhiteboardFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WhiteboardFrameTest, IsTheItemsBox) {
    const QRectF frame = itemFrame(GetParam().item);
    const QRectF expected = GetParam().expected();
    // Compared field by field with exact equality, so a failure shows which coordinate differs.
    EXPECT_EQ(frame.x(), expected.x());
    EXPECT_EQ(frame.y(), expected.y());
    EXPECT_EQ(frame.width(), expected.width());
    EXPECT_EQ(frame.height(), expected.height());
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardFrameTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WhiteboardTextFrameTest, SpacesDifferFromThePlaceholderAndTwoLinesAreTaller) {
    const QRectF placeholder = textFrame(*textItem(QString(), {0, 0}, 30).text());
    const QRectF spaces = textFrame(*textItem(QStringLiteral("   "), {0, 0}, 30).text());
    // Three spaces must not fall back to the placeholder word's width.
    EXPECT_NE(spaces.width(), placeholder.width());
    const QRectF one = textFrame(*textItem(QStringLiteral("one"), {0, 0}, 24).text());
    const QRectF two = textFrame(*textItem(QStringLiteral("one\ntwo"), {0, 0}, 24).text());
    // A second line must add more than half of one line's height.
    EXPECT_GT(two.height(), one.height() * 1.5);
}

TEST(WhiteboardTextFrameTest, SizeThatIsNotFiniteGivesAFrameThatIsNot) {
    // Both a NaN and an infinite font size must carry through to a frame that isFinite rejects.
    for (const double size : {kNaN, std::numeric_limits<double>::infinity()}) {
        const QRectF frame = textFrame(*textItem(QStringLiteral("Hi"), {1, 2}, size).text());
        EXPECT_FALSE(isFinite(frame)) << size;
    }
    // A finite size the measure refuses still gives a finite frame, so the
    // document reader, which keeps such a text, agrees with the frame.
    for (const double size : {0.0, -5.0, 5000.0})
        EXPECT_TRUE(isFinite(textFrame(*textItem(QStringLiteral("Hi"), {1, 2}, size).text()))) << size;
}

}  // namespace
}  // namespace rendivo

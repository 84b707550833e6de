// The live annotation document: its lenient format, replay visibility and the
// geometry the eraser and the editor use.

#include "model/AnnotationSettings.h"
#include "model/LiveAnnotationDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace rendivo;

using ItemKind = LiveAnnotationItem::Kind;

namespace {

// Builds a pen item that starts at t, with an optional end and an optional source, and two fixed
// points so visibility tests vary only timing and source. The editing and source tests compare and
// look up ids, so they count on each item built here carrying an id of its own.
LiveAnnotationItem itemAt(double t, std::optional<double> end = std::nullopt,
                          std::optional<QUuid> sourceID = std::nullopt) {
    LiveAnnotationItem item;
    item.t = t;
    item.end = end;
    item.sourceID = sourceID;
    item.points = {{0.1, 0.1}, {0.2, 0.2}};
    return item;
}

// Builds an item of one kind from its points, text and font scale for the bounds, hit and scaling
// tests; every other field keeps the item's default. The 0.04 font scale is the same default the
// first reading test expects.
LiveAnnotationItem shape(ItemKind kind, std::vector<NormalizedPoint> points, std::optional<QString> text = std::nullopt,
                         double fontScale = 0.04) {
    LiveAnnotationItem item;
    item.kind = kind;
    item.points = std::move(points);
    item.text = std::move(text);
    item.fontScale = fontScale;
    return item;
}

}  // namespace

// An item object with no keys is still kept: every field takes its default and a fresh non-null
// id. The document around it defaults to format version 1 and no clears.
TEST(LiveAnnotationDocumentReading, EmptyItemReadsAsDefaultPen) {
    const auto document = LiveAnnotationDocument::fromJson(json::parse(R"({"items":[{}]})"));
    EXPECT_EQ(document.formatVersion, 1);
    EXPECT_TRUE(document.clears.empty());
    ASSERT_EQ(document.items.size(), 1u);
    const LiveAnnotationItem& item = document.items[0];
    EXPECT_FALSE(item.id.isNull());
    EXPECT_EQ(item.kind, ItemKind::pen);
    EXPECT_TRUE(item.points.empty());
    EXPECT_EQ(item.color, (WhiteboardColor{0.12, 0.12, 0.14}));
    EXPECT_EQ(item.width, 0.004);
    EXPECT_EQ(item.opacity, 1);
    EXPECT_EQ(item.fontScale, 0.04);
    EXPECT_EQ(item.t, 0);
    EXPECT_EQ(item.drawDuration, 0);
    EXPECT_FALSE(item.end || item.text || item.sourceID);

    // Writing back emits every non-optional key, listed here in QJsonObject's sorted key order.
    // The absent end, text and sourceID are left out rather than written as null.
    const QJsonObject written = item.toJson().toObject();
    EXPECT_EQ(written.keys(),
              (QStringList{"color", "drawDuration", "fontScale", "id", "kind", "opacity", "points", "t", "width"}));
    // The document writes its clears key even when the list is empty.
    EXPECT_EQ(document.toJson().toObject().keys(), (QStringList{"clears", "formatVersion", "items"}));
}

// One item's JSON is read inside a document. kept says whether reading keeps it; kind, point count
// and colour are checked only when it is kept.
struct ItemCase {
    const char* name;
    const char* json;
    bool kept;
    ItemKind kind;
    size_t points;
    WhiteboardColor color;
};

class LiveAnnotationItemInDocument : public ::testing::TestWithParam<ItemCase> {};

TEST_P(LiveAnnotationItemInDocument, KeptOrDropped) {
    const ItemCase& c = GetParam();
    // Valid items with t 1 and t 9 are placed around the case. They show that a dropped item
    // removes only itself and leaves its neighbours and the version untouched.
    const QByteArray text = QByteArray(R"({"formatVersion":3,"items":[{"t":1},)") + c.json + R"(,{"t":9}]})";
    const auto document = LiveAnnotationDocument::fromJson(json::parse(text));
    EXPECT_EQ(document.formatVersion, 3);
    // Three items when the case is kept, two when it is dropped.
    ASSERT_EQ(document.items.size(), c.kept ? 3u : 2u);
    EXPECT_EQ(document.items.front().t, 1);
    EXPECT_EQ(document.items.back().t, 9);
    if (c.kept) {
        const LiveAnnotationItem& item = document.items[1];
        EXPECT_EQ(item.kind, c.kind);
        EXPECT_EQ(item.points.size(), c.points);
        EXPECT_EQ(item.color, c.color);
        // The item goes through bytes and back and must compare equal, the complete case's
        // optional fields included.
        EXPECT_EQ(LiveAnnotationItem::fromJson(json::parse(json::toBytes(item.toJson()))), item);
    }
}

// The default ink, the same colour an empty item reads as.
constexpr WhiteboardColor kInk{0.12, 0.12, 0.14};
// A wrongly typed text, end or sourceID drops the whole item, and so does a non-object. Other bad
// values fall back instead: an unknown kind reads as pen, and a colour without blue reads as the
// default ink. One bad point empties the whole points list but keeps the item, so the arrow case
// has 0 points rather than 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveAnnotationItemInDocument,
    ::testing::Values(
        ItemCase{"textAsNumber", R"({"kind":"text","text":5})", false, ItemKind::pen, 0, kInk},
        ItemCase{"endAsText", R"({"end":"5"})", false, ItemKind::pen, 0, kInk},
        ItemCase{"sourceIdNotUuid", R"({"sourceID":"screen"})", false, ItemKind::pen, 0, kInk},
        ItemCase{"notAnObject", R"([1,2])", false, ItemKind::pen, 0, kInk},
        ItemCase{"unknownKindIsPen", R"({"kind":"laser","points":[{"x":0.1,"y":0.2}]})", true, ItemKind::pen, 1, kInk},
        ItemCase{"oneBadPointEmptiesPoints", R"({"kind":"arrow","points":[{"x":0.1,"y":0.2},{"x":0.3}]})", true,
                 ItemKind::arrow, 0, kInk},
        ItemCase{"colourWithoutBlueIsDefault", R"({"color":{"red":1,"green":0}})", true, ItemKind::pen, 0, kInk},
        ItemCase{"completeTextItem",
                 R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","kind":"text","points":[{"x":0.1,"y":0.2}],
                     "color":{"red":1,"green":0,"blue":0},"width":0.01,"opacity":0.5,"text":"Hi","fontScale":0.05,
                     "t":2,"drawDuration":0.4,"end":6,"sourceID":"3F2504E0-4F89-41D3-9A0C-0305E82C3302"})",
                 true, ItemKind::text, 1, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading the document is lenient. A non-number version reads as 1, a non-list items reads as
// empty, and clear entries that are not objects are dropped, so three entries give two clears. An
// unknown reason such as "wipe" reads as manual, and a clear without t is still kept.
TEST(LiveAnnotationDocumentReading, ClearsAndVersionAreLenient) {
    const auto document = LiveAnnotationDocument::fromJson(json::parse(
        R"({"formatVersion":"two","items":"none","clears":[{"reason":"wipe","t":4},7,{"reason":"sourceSwitch"}]})"));
    EXPECT_EQ(document.formatVersion, 1);
    EXPECT_TRUE(document.items.empty());
    ASSERT_EQ(document.clears.size(), 2u);
    EXPECT_EQ(document.clears[0].reason, LiveAnnotationClear::Reason::manual);
    EXPECT_EQ(document.clears[0].t, 4);
    EXPECT_EQ(document.clears[1].reason, LiveAnnotationClear::Reason::sourceSwitch);
    EXPECT_EQ(LiveAnnotationDocument::fromJson(document.toJson()), document);
    // Only a root that is not an object makes the whole document fail.
    EXPECT_THROW(LiveAnnotationDocument::fromJson(json::parse("[]")), DecodingError);
}

// One item from itemT to an optional end, manual clears at the given times, and the time at which
// visibility is queried.
struct VisibilityCase {
    const char* name;
    double itemT;
    std::optional<double> end;
    std::vector<double> clears;
    double at;
    bool visible;
};

class LiveAnnotationVisibility : public ::testing::TestWithParam<VisibilityCase> {};

// Each clear gets a fresh id, so only its time matters to the result.
TEST_P(LiveAnnotationVisibility, StartEndAndClears) {
    const VisibilityCase& c = GetParam();
    LiveAnnotationDocument document;
    document.items = {itemAt(c.itemT, c.end)};
    for (double t : c.clears)
        document.clears.push_back(LiveAnnotationClear{QUuid::createUuid(), t, LiveAnnotationClear::Reason::manual});
    EXPECT_EQ(document.visibleItems(c.at).size(), c.visible ? 1u : 0u);
}

// An item shows from t inclusive to end exclusive: 2..5 is visible at 2 and 4.99 but not at 5 or
// 1.99. A clear at c hides items that start before c once the query time reaches c, but an item
// starting exactly at c survives it. Only clears between the item's start and the query count.
// With clears 1, 4 and 8 at time 5, the clear at 4 hides the item at 2.9, while a lone clear at 8
// does not yet at 7.5. A NaN clear time hides nothing.
INSTANTIATE_TEST_SUITE_P(Cases, LiveAnnotationVisibility,
                         ::testing::Values(VisibilityCase{"atStart", 2, 5, {}, 2, true},
                                           VisibilityCase{"justBeforeEnd", 2, 5, {}, 4.99, true},
                                           VisibilityCase{"atEnd", 2, 5, {}, 5, false},
                                           VisibilityCase{"beforeStart", 2, 5, {}, 1.99, false},
                                           VisibilityCase{"clearAtItemStartKeepsIt", 3, std::nullopt, {3}, 4, true},
                                           VisibilityCase{"clearAfterItemHidesIt", 2.9, std::nullopt, {3}, 3, false},
                                           VisibilityCase{"beforeTheClear", 2.9, std::nullopt, {3}, 2.99, true},
                                           VisibilityCase{"earlierClearOnly", 2.9, std::nullopt, {1}, 10, true},
                                           VisibilityCase{"laterClearNotYet", 2.9, std::nullopt, {1, 8}, 7.5, true},
                                           VisibilityCase{"anyClearBetweenHides", 2.9, std::nullopt, {1, 4, 8}, 5, false},
                                           VisibilityCase{"nanClearIgnored", 2.9, std::nullopt, {std::nan("")}, 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a source given, items of that source and items with no source are kept, and items of
// another source are dropped. The result keeps document order: items[0] comes before items[1]
// although items[1] starts earlier, at 0.5 against 1.
TEST(LiveAnnotationVisibility, SourceFilterAndDocumentOrder) {
    const QUuid screenA = QUuid::createUuid(), screenB = QUuid::createUuid();
    LiveAnnotationDocument document;
    document.items = {itemAt(1, std::nullopt, screenA), itemAt(0.5), itemAt(2, std::nullopt, screenB)};
    const auto onA = document.visibleItems(3, screenA);
    ASSERT_EQ(onA.size(), 2u);
    EXPECT_EQ(onA[0].id, document.items[0].id);
    EXPECT_EQ(onA[1].id, document.items[1].id);
    EXPECT_EQ(document.visibleItems(3).size(), 3u) << "no source given: every item";
}

// updateItem replaces the item with the same id at its index. item returns an empty optional for
// an unknown id, and updating with an id not in the document leaves it equal to its copy.
TEST(LiveAnnotationDocumentEditing, ItemLookupAndUpdateInPlace) {
    LiveAnnotationDocument document;
    document.items = {itemAt(1), itemAt(2), itemAt(3)};
    LiveAnnotationItem changed = document.items[1].offsetBy(0.01, -0.01);
    document.updateItem(changed);
    EXPECT_EQ(document.items[1], changed);
    EXPECT_EQ(document.item(changed.id), changed);
    EXPECT_FALSE(document.item(QUuid::createUuid()));
    const LiveAnnotationDocument before = document;
    document.updateItem(itemAt(9));
    EXPECT_EQ(document, before) << "an unknown id changes nothing";
}

// An item and the box its bounds must give.
struct BoundsCase {
    const char* name;
    LiveAnnotationItem item;
    NormalizedRect expected;
};

class LiveAnnotationBounds : public ::testing::TestWithParam<BoundsCase> {};

// The box is compared within 1e-12 because its sizes come from floating-point arithmetic.
TEST_P(LiveAnnotationBounds, Box) {
    const NormalizedRect b = GetParam().item.bounds();
    const NormalizedRect& e = GetParam().expected;
    EXPECT_NEAR(b.x, e.x, 1e-12);
    EXPECT_NEAR(b.y, e.y, 1e-12);
    EXPECT_NEAR(b.width, e.width, 1e-12);
    EXPECT_NEAR(b.height, e.height, 1e-12);
}

// A stroke spans the minimum to the maximum of its points: x 0.1..0.3 and y 0.4..0.6 give {0.1,
// 0.4, 0.2, 0.2}. A text box is anchored at the first point, is fontScale high and 0.016 wide per
// character at scale 0.05. Empty or absent text still gets one character's width. The emoji with a
// skin tone counts as one character, so "a👍🏽" is two characters wide. Without points, text too
// gets a zero box.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveAnnotationBounds,
    ::testing::Values(BoundsCase{"noPoints", shape(ItemKind::pen, {}), {0, 0, 0, 0}},
                      BoundsCase{"stroke", shape(ItemKind::pen, {{0.3, 0.4}, {0.1, 0.6}, {0.2, 0.5}}), {0.1, 0.4, 0.2, 0.2}},
                      BoundsCase{"twoCharacterText", shape(ItemKind::text, {{0.1, 0.2}}, "Hi", 0.05), {0.1, 0.2, 0.032, 0.05}},
                      BoundsCase{"emptyText", shape(ItemKind::text, {{0.1, 0.2}}, "", 0.05), {0.1, 0.2, 0.016, 0.05}},
                      BoundsCase{"absentText", shape(ItemKind::text, {{0.1, 0.2}}, std::nullopt, 0.05), {0.1, 0.2, 0.016, 0.05}},
                      BoundsCase{"emojiCountsOnce", shape(ItemKind::text, {{0, 0}}, QString::fromUtf8("a👍🏽"), 0.05),
                                 {0, 0, 0.032, 0.05}},
                      BoundsCase{"textWithoutPoints", shape(ItemKind::text, {}, "Hello"), {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// An item, a point, and whether the eraser at that point hits the item.
struct HitCase {
    const char* name;
    LiveAnnotationItem item;
    NormalizedPoint at;
    bool hit;
};

class LiveAnnotationHit : public ::testing::TestWithParam<HitCase> {};

// 0.012 is the eraser tolerance every case below is built around.
TEST_P(LiveAnnotationHit, EraserTest) {
    EXPECT_EQ(GetParam().item.isHit(GetParam().at, 0.012), GetParam().hit);
}

// The rectangle's right edge is at 0.4, so 0.41 is within tolerance and 0.42 is not. A point at
// the corner of the ellipse's box counts as a hit, and a point inside the text box hits the text.
// A pen with no points is never hit; with one point, 0.01 away hits and 0.02 misses. Strokes
// measure the distance to each segment, not to its endless line: 0.02 past the segment's end
// misses. The arrow's zero-length first segment does not stop its second from being tested. The
// highlighter point lies in the stroke's box but far from its line, and misses.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveAnnotationHit,
    ::testing::Values(HitCase{"rectangleWithinTolerance", shape(ItemKind::rectangle, {{0.2, 0.2}, {0.4, 0.3}}), {0.41, 0.25}, true},
                      HitCase{"rectangleBeyondTolerance", shape(ItemKind::rectangle, {{0.2, 0.2}, {0.4, 0.3}}), {0.42, 0.25}, false},
                      HitCase{"ellipseInsideCorner", shape(ItemKind::ellipse, {{0.2, 0.2}, {0.4, 0.3}}), {0.2, 0.3}, true},
                      HitCase{"textBox", shape(ItemKind::text, {{0.1, 0.2}}, "Hi", 0.05), {0.13, 0.25}, true},
                      HitCase{"penNoPoints", shape(ItemKind::pen, {}), {0, 0}, false},
                      HitCase{"penOnePointNear", shape(ItemKind::pen, {{0.5, 0.5}}), {0.5, 0.51}, true},
                      HitCase{"penOnePointFar", shape(ItemKind::pen, {{0.5, 0.5}}), {0.5, 0.52}, false},
                      HitCase{"penNearSegmentMiddle", shape(ItemKind::pen, {{0.1, 0.1}, {0.5, 0.1}}), {0.3, 0.11}, true},
                      HitCase{"penBeyondSegmentEnd", shape(ItemKind::pen, {{0.1, 0.1}, {0.5, 0.1}}), {0.52, 0.1}, false},
                      HitCase{"arrowSecondSegment", shape(ItemKind::arrow, {{0.1, 0.1}, {0.1, 0.1}, {0.1, 0.5}}), {0.11, 0.4}, true},
                      HitCase{"highlighterFarFromLine", shape(ItemKind::highlighter, {{0.1, 0.1}, {0.5, 0.5}}), {0.5, 0.1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Shapes scale about the centre of their box: 0.2..0.4 has centre 0.3, so factor 2 gives 0.1..0.5.
// Factors 0.01, NaN and -3 each leave a span of 0.01 about the centre, 0.295..0.305. Text keeps
// its anchor and scales its font instead: 0.05 × 1.1 = 0.055.
TEST(LiveAnnotationScaling, AboutCentreWithFloorAndTextByFont) {
    const LiveAnnotationItem rect = shape(ItemKind::rectangle, {{0.2, 0.2}, {0.4, 0.4}});
    const LiveAnnotationItem doubled = rect.scaledBy(2);
    EXPECT_NEAR(doubled.points[0].x, 0.1, 1e-12);
    EXPECT_NEAR(doubled.points[1].y, 0.5, 1e-12);
    for (double tiny : {0.01, std::nan(""), -3.0}) {
        const LiveAnnotationItem shrunk = rect.scaledBy(tiny);
        EXPECT_NEAR(shrunk.points[0].x, 0.295, 1e-12) << tiny;
        EXPECT_NEAR(shrunk.points[1].x, 0.305, 1e-12) << tiny;
    }
    const LiveAnnotationItem text = shape(ItemKind::text, {{0.1, 0.2}}, "Hi", 0.05);
    const LiveAnnotationItem bigger = text.scaledBy(1.1);
    EXPECT_EQ(bigger.points, text.points);
    EXPECT_NEAR(bigger.fontScale, 0.055, 1e-12);

    const LiveAnnotationItem moved = rect.offsetBy(1, -1);
    EXPECT_EQ(moved.points[0], (NormalizedPoint{1.2, -0.8})) << "offsets are not clamped";
}

// A settings text and the settings it must read as.
struct SettingsCase {
    const char* name;
    const char* json;
    AnnotationSettings expected;
};

class AnnotationSettingsReading : public ::testing::TestWithParam<SettingsCase> {};

// Every read writes all six keys, and the written form reads back equal.
TEST_P(AnnotationSettingsReading, EveryKeyLenient) {
    const AnnotationSettings s = AnnotationSettings::fromJson(json::parse(GetParam().json));
    EXPECT_EQ(s, GetParam().expected);
    EXPECT_EQ(s.toJson().toObject().size(), 6);
    EXPECT_EQ(AnnotationSettings::fromJson(s.toJson()), s);
}

// The expected fields are, in order, enabled, clearOnSourceSwitch, pointerStyle, pointerTrail,
// pointerSize and showPointer. Defaults are all true with laser and 0.035. Each key falls back on
// its own: "Dot" is not a known style and reads as laser, while the valid showPointer beside it is
// still read as false.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnnotationSettingsReading,
    ::testing::Values(SettingsCase{"empty", "{}", {true, true, PointerStyle::laser, true, 0.035, true}},
                      SettingsCase{"unknownStyle", R"({"pointerStyle":"Dot","showPointer":false})",
                                   {true, true, PointerStyle::laser, true, 0.035, false}},
                      SettingsCase{"wrongTypes", R"({"enabled":"no","pointerSize":"big","pointerTrail":0})",
                                   {true, true, PointerStyle::laser, true, 0.035, true}},
                      SettingsCase{"allSet",
                                   R"({"enabled":false,"clearOnSourceSwitch":false,"pointerStyle":"spotlight",
                                       "pointerTrail":false,"pointerSize":0.05,"showPointer":false})",
                                   {false, false, PointerStyle::spotlight, false, 0.05, false}}),
    [](const auto& info) { return std::string(info.param.name); });

/*
 * Tests the whiteboard model's JSON form, equality, look-ups, tool names and recording size.
 * Reading tests feed in JSON with placeholders for a fixed id and colour. They check that a bad
 * canvas size falls back to 1600 × 1000, that a malformed stroke or item is skipped while its
 * neighbour stays, and that a non-object top level throws. Writing tests check the case-wrapped
 * item layout, points and sizes written as arrays, link text kept through a save, full round
 * trips, and that NaN fails encoding. The last table pins the video size derived from a canvas.
 */
#include "model/WhiteboardDocument.h"
#include "model/WhiteboardTool.h"

#include "model/Json.h"

#include "FixedId.h"

#include <QtNumeric>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace rendivo;

namespace {

using rendivo::test::kId;
// A colour with all three channels present, which a stroke or item needs in order to load.
constexpr const char* kColor = R"({"red":1,"green":0,"blue":0.5})";

// Replaces every $ID and $COLOR placeholder, so the JSON cases below stay short; kId is used
// wherever a valid id is needed.
QString withIdAndColor(const char* text) { return QString::fromUtf8(text).replace("$ID", kId).replace("$COLOR", kColor); }

// Parses the text and decodes it in one step; a DecodingError passes straight to the test.
WhiteboardDocument read(const char* text) {
    return WhiteboardDocument::fromJson(json::parse(withIdAndColor(text).toUtf8()));
}

// ---- Reading ---------------------------------------------------------------------

struct CanvasCase {
    std::string_view name;
    const char* json;
    QSizeF expected;
};

// Anything other than an array of two positive numbers falls back to the default 1600 × 1000. This
// covers a zero width, a negative height, a single number, a string and null.
const CanvasCase kCanvasCases[] = {
    {"missing", "{}", {1600, 1000}},
    {"zeroWidth", R"({"canvasSize":[0,500]})", {1600, 1000}},
    {"negativeHeight", R"({"canvasSize":[800,-1]})", {1600, 1000}},
    {"string", R"({"canvasSize":"800x600"})", {1600, 1000}},
    {"null", R"({"canvasSize":null})", {1600, 1000}},
    {"oneNumber", R"({"canvasSize":[800]})", {1600, 1000}},
    {"valid", R"({"canvasSize":[800,600]})", {800, 600}},
};

class WhiteboardCanvasSize : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(WhiteboardCanvasSize, FallsBackToDefault) {
    const CanvasCase& c = GetParam();
    const WhiteboardDocument document = read(c.json);
    EXPECT_EQ(document.canvasSize.width(), c.expected.width());
    EXPECT_EQ(document.canvasSize.height(), c.expected.height());
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardCanvasSize, ::testing::ValuesIn(kCanvasCases),
                         [](const auto& info) { return std::string(info.param.name); });

// isItem picks which list the element goes into; kept says whether the element should survive
// decoding.
struct ElementCase {
    std::string_view name;
    const char* element;  // one element of "strokes" or "items"
    bool isItem;
    bool kept;
};

// A stroke needs an id that parses as a UUID, points of two numbers each, a numeric width and all
// three colour channels. An empty point list, a channel of 2.5 and a negative width are kept,
// because no ranges are checked. An item needs exactly one known case wrapped under "_0". Two
// cases, an unknown case or a missing wrapper drops it, but an extra unknown member beside one
// case does not. An arrow from -1e308 to 1e308 is dropped because its frame would overflow. An
// image needs a non-empty url and a frame of two point arrays. A text item may be empty but needs
// a fontSize.
const ElementCase kElementCases[] = {
    {"strokeComplete", R"({"id":"$ID","points":[[1,2],[3,4]],"color":$COLOR,"width":3})", false, true},
    {"strokeWithoutPointsKept", R"({"id":"$ID","points":[],"color":$COLOR,"width":3})", false, true},
    {"strokePointMissingY", R"({"id":"$ID","points":[[1,2],[3]],"color":$COLOR,"width":3})", false, false},
    {"strokeWidthString", R"({"id":"$ID","points":[[1,2]],"color":$COLOR,"width":"3"})", false, false},
    {"strokeColorWithoutBlue", R"({"id":"$ID","points":[[1,2]],"color":{"red":1,"green":1},"width":3})", false, false},
    {"strokeBadId", R"({"id":"stroke","points":[[1,2]],"color":$COLOR,"width":3})", false, false},
    {"strokeColorOutOfRangeKept", R"({"id":"$ID","points":[[1,2]],"color":{"red":2.5,"green":0,"blue":0},"width":-1})",
     false, true},
    {"rectangle", R"({"rectangle":{"_0":{"id":"$ID","frame":[[1,2],[3,4]],"color":$COLOR,"width":2}}})", true, true},
    {"imageAndText", R"({"image":{"_0":{"id":"$ID","url":"file:///a.png","frame":[[0,0],[1,1]],"aspectRatio":1}},
                         "text":{"_0":{"id":"$ID","text":"","origin":[0,0],"fontSize":20,"color":$COLOR}}})", true, false},
    {"noKnownCase", R"({"circle":{"_0":{}}})", true, false},
    {"imagePlusOtherMember", R"({"image":{"_0":{"id":"$ID","url":"file:///a.png","frame":[[0,0],[1,1]],"aspectRatio":1}},
                                 "note":"x"})", true, true},
    {"missingWrapper", R"({"arrow":{"id":"$ID","start":[0,0],"end":[1,1],"color":$COLOR,"width":2}})", true, false},
    {"arrow", R"({"arrow":{"_0":{"id":"$ID","start":[0,0],"end":[1,1],"color":$COLOR,"width":2}}})", true, true},
    {"arrowFrameOverflows", R"({"arrow":{"_0":{"id":"$ID","start":[-1e308,0],"end":[1e308,1],"color":$COLOR,"width":2}}})",
     true, false},
    {"textEmptyKept", R"({"text":{"_0":{"id":"$ID","text":"","origin":[5,5],"fontSize":20,"color":$COLOR}}})", true, true},
    {"textMissingFontSize", R"({"text":{"_0":{"id":"$ID","text":"a","origin":[5,5],"color":$COLOR}}})", true, false},
    {"imageBadUrl", R"({"image":{"_0":{"id":"$ID","url":"","frame":[[0,0],[1,1]],"aspectRatio":1}}})", true, false},
    {"imageFrameFlat", R"({"image":{"_0":{"id":"$ID","url":"file:///a.png","frame":[0,0,1,1],"aspectRatio":1}}})", true, false},
    {"notAnObject", R"("rectangle")", true, false},
};

class WhiteboardElements : public ::testing::TestWithParam<ElementCase> {};

// The element comes first in a two-element list, followed by a known-good rectangle item or
// one-point stroke. The count is therefore 2 when the element is kept and 1 when it is skipped,
// which also shows that a bad element does not empty the whole list.
TEST_P(WhiteboardElements, BadElementsAreSkippedNeighboursKept) {
    const ElementCase& c = GetParam();
    const QString list = QStringLiteral("[%1, %2]").arg(QString::fromUtf8(c.element), c.isItem
        ? R"({"rectangle":{"_0":{"id":"$ID","frame":[[9,9],[1,1]],"color":$COLOR,"width":1}}})"
        : R"({"id":"$ID","points":[[9,9]],"color":$COLOR,"width":1})");
    const QString text = QStringLiteral(R"({"%1": %2})").arg(c.isItem ? "items" : "strokes", list);
    // read() fills the placeholders in both elements after the list is built.
    const WhiteboardDocument document = read(text.toUtf8().constData());
    const size_t count = c.isItem ? document.items.size() : document.strokes.size();
    EXPECT_EQ(count, c.kept ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardElements, ::testing::ValuesIn(kElementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With two cases present, the whole item is rejected, and the error carries the decoder's own
// message.
TEST(WhiteboardItemJson, TwoCasesFailWithTheDecoderMessage) {
    try {
        WhiteboardItem::fromJson(json::parse(R"({"arrow":{"_0":{}},"text":{"_0":{}}})"));
        FAIL() << "expected a decoding error";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.errorDescription(), "Invalid number of keys found, expected one.");
    }
}

// A strokes value that is an object and an items value of null both read as empty lists instead of
// failing, and the unknown "other" key is ignored.
TEST(WhiteboardDocumentJson, TopLevelMustBeAnObjectAndBadListsAreEmpty) {
    EXPECT_THROW(WhiteboardDocument::fromJson(json::parse("[]")), DecodingError);
    const WhiteboardDocument document = read(R"({"strokes":{"a":1},"items":null,"other":[1]})");
    EXPECT_TRUE(document.strokes.empty());
    EXPECT_TRUE(document.items.empty());
}

// ---- Writing ---------------------------------------------------------------------

WhiteboardDocument sampleDocument() {
    const WhiteboardColor red{1, 0, 0};
    WhiteboardDocument document;
    document.canvasSize = {1280, 720};
    // Items go in the order image, text, arrow, rectangle; later tests reach them by these
    // positions.
    document.strokes.push_back({QUuid::createUuid(), {{1, 2}, {3.5, 4}}, red, 3});
    // The path holds a space, which is written percent-encoded as %20.
    document.items.push_back(WhiteboardImage{QUuid::createUuid(), QUrl("file:///home/u/My Images/a.png"), {10, 20, 300, 200}, 1.5});
    document.items.push_back(WhiteboardText{QUuid::createUuid(), "Hello", {5, 6}, 32, {0, 0, 1}});
    document.items.push_back(WhiteboardArrow{QUuid::createUuid(), {0, 0}, {100, 50}, red, 4});
    document.items.push_back(WhiteboardRectangle{QUuid::createUuid(), {1, 2, 3, 4}, red, 2});
    return document;
}

// An item is written as its case name mapping to {"_0": payload}. The frame (10, 20, 30, 40) is
// written as its origin and then its size, [[10,20],[30,40]].
TEST(WhiteboardDocumentJson, RectangleItemIsCaseWrappedPayload) {
    const QUuid id = QUuid::fromString(QString(kId));
    const WhiteboardItem item(WhiteboardRectangle{id, {10, 20, 30, 40}, {0.25, 0.5, 1}, 2});
    const QJsonObject o = item.toJson().toObject();
    ASSERT_EQ(o.keys(), QStringList{"rectangle"});
    const QJsonObject wrapper = o.value("rectangle").toObject();
    ASSERT_EQ(wrapper.keys(), QStringList{"_0"});
    const QJsonObject payload = wrapper.value("_0").toObject();
    EXPECT_EQ(payload.keys(), (QStringList{"color", "frame", "id", "width"}));
    EXPECT_EQ(payload.value("id").toString(), kId);
    EXPECT_EQ(payload.value("frame"), json::parse("[[10,20],[30,40]]"));
    EXPECT_EQ(payload.value("color"), json::parse(R"({"red":0.25,"green":0.5,"blue":1})"));
    EXPECT_EQ(payload.value("width").toDouble(), 2);
}

// Points and sizes are written as number arrays, not objects. Following sampleDocument's order,
// the image sits at items index 0 and the arrow at index 2.
TEST(WhiteboardDocumentJson, PointsAndSizesAreArrays) {
    const QJsonObject o = sampleDocument().toJson().toObject();
    EXPECT_EQ(o.keys(), (QStringList{"canvasSize", "items", "strokes"}));
    EXPECT_EQ(o.value("canvasSize"), json::parse("[1280,720]"));
    EXPECT_EQ(o.value("strokes").toArray().at(0).toObject().value("points"), json::parse("[[1,2],[3.5,4]]"));
    const QJsonObject arrow = o.value("items").toArray().at(2).toObject().value("arrow").toObject().value("_0").toObject();
    EXPECT_EQ(arrow.value("end"), json::parse("[100,50]"));
    const QJsonObject image = o.value("items").toArray().at(0).toObject().value("image").toObject().value("_0").toObject();
    EXPECT_EQ(image.value("url").toString(), "file:///home/u/My%20Images/a.png");
}

// Links read from a file save as the same text, so they read back equal.
TEST(WhiteboardDocumentJson, ImageLinksKeepTheirTextThroughASave) {
    // The links hold fragments containing '#', percent escapes and a query. contains() checks that
    // the exact text was saved, not a normalised form.
    for (const char* url : {"file:///tmp/a.png#x#y", "file:///tmp/a%20b.png", "file:///tmp/%C3%A9.png#%23",
                            "file:///tmp/a.png?q=1#f", "file:///tmp/a%23b.png"}) {
        // %1 and %2 take the id and the link, which are put in unescaped because none of the links
        // holds a quote or a backslash.
        const QByteArray text = QStringLiteral(R"({"canvasSize":[1600,1000],"strokes":[],"items":[{"image":{"_0":)"
                                               R"({"id":"%1","url":"%2","frame":[[0,0],[1,1]],"aspectRatio":1}}}]})")
                                    .arg(QLatin1String(kId), QLatin1String(url))
                                    .toUtf8();
        const WhiteboardDocument read = json::decodeDocument<WhiteboardDocument>(text);
        ASSERT_EQ(read.items.size(), 1u) << url;
        const QByteArray saved = json::encodeDocument(read);
        EXPECT_TRUE(saved.contains(url)) << saved.toStdString();
        EXPECT_EQ(json::decodeDocument<WhiteboardDocument>(saved), read) << url;
    }
}

// Equality covers every stroke and item in order. The id check reads the text item's id through
// the item wrapper. A default document writes the 1600 × 1000 canvas and two empty lists.
TEST(WhiteboardDocumentJson, RoundTripKeepsOrderAndContent) {
    const WhiteboardDocument document = sampleDocument();
    const WhiteboardDocument back = json::decodeDocument<WhiteboardDocument>(json::encodeDocument(document));
    EXPECT_EQ(back, document);
    EXPECT_EQ(back.items[1].id(), document.items[1].id());
    EXPECT_EQ(WhiteboardDocument{}.toJson(), json::parse(R"({"canvasSize":[1600,1000],"strokes":[],"items":[]})"));
}

TEST(WhiteboardDocumentJson, NonFiniteNumberFailsEncoding) {
    WhiteboardDocument document = sampleDocument();
    // JSON has no NaN, so one bad coordinate anywhere in a stroke makes encoding throw.
    document.strokes[0].points[1].setY(std::nan(""));
    EXPECT_THROW(json::encodeDocument(document), EncodingError);
}

// ---- Equality and look-ups -----------------------------------------------------------

TEST(WhiteboardEquality, ExactNumbersAndGeometricFrames) {
    // Frames compare as geometric rectangles, so (30,30,-20,-20) equals (10,10,20,20), since both
    // cover 10 to 30 on each axis. Other numbers compare exactly: 1e-13 differs from 0, and a NaN
    // width makes a stroke unequal even to itself.
    const WhiteboardColor c{0, 0, 0};
    const QUuid id = QUuid::createUuid();
    const WhiteboardRectangle a{id, {10, 10, 20, 20}, c, 1};
    const WhiteboardRectangle flipped{id, {30, 30, -20, -20}, c, 1};
    EXPECT_EQ(a, flipped);
    EXPECT_EQ(WhiteboardItem(a), WhiteboardItem(flipped));
    const WhiteboardStroke s{id, {{0, 0}}, c, 1};
    WhiteboardStroke nearly = s;
    nearly.points[0].setX(1e-13);  // Qt's fuzzy point comparison would call these equal
    EXPECT_NE(s, nearly);
    WhiteboardStroke notANumber = s;
    notANumber.width = std::nan("");
    EXPECT_NE(notANumber, notANumber);
    // Items of different cases are never equal, even with the same id.
    EXPECT_NE(WhiteboardItem(a), WhiteboardItem(WhiteboardArrow{id, {0, 0}, {1, 1}, c, 1}));
}

// itemIndex gives the position of the first item with the id, or nothing for an unknown id, and
// firstItem gives that item, here the text at index 1. imageItems keeps only the image payloads,
// here the single one with aspect ratio 1.5.
TEST(WhiteboardLookups, FirstItemIndexAndImages) {
    const WhiteboardDocument document = sampleDocument();
    const QUuid textID = document.items[1].id();
    ASSERT_TRUE(itemIndex(textID, document.items));
    EXPECT_EQ(*itemIndex(textID, document.items), 1u);
    EXPECT_TRUE(firstItem(textID, document.items)->text());
    EXPECT_FALSE(itemIndex(QUuid::createUuid(), document.items));
    const auto images = imageItems(document.items);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].aspectRatio, 1.5);
}

// kAllWhiteboardTools fixes the order in which tools are listed. Enum names are lowercase and
// matched case-sensitively, so "Pen" is rejected. Pen and rectangle use a line width; text does
// not.
TEST(WhiteboardTools, NamesOrderAndLineWidth) {
    std::vector<QString> names;
    for (WhiteboardTool tool : kAllWhiteboardTools)
        names.push_back(json::enumName(tool));
    EXPECT_EQ(names, (std::vector<QString>{"select", "pen", "eraser", "text", "arrow", "rectangle"}));
    EXPECT_FALSE(json::enumFromName<WhiteboardTool>("Pen"));
    EXPECT_TRUE(usesLineWidth(WhiteboardTool::pen));
    EXPECT_TRUE(usesLineWidth(WhiteboardTool::rectangle));
    EXPECT_FALSE(usesLineWidth(WhiteboardTool::text));
}

// ---- The video track's size ----------------------------------------------------

struct BoardCase {
    std::string_view name;
    QSizeF canvas;
    QSize expected;
};

// In every case the width is 2048 and the height is 2048 × height / width, rounded half away from
// zero and then down to an even number. For example, 1600 × 1001 gives 1281.28, which becomes
// 1280, and 4096 × 7 gives 3.5, which becomes 4. A height of 0.128 is raised to 2. A zero width
// counts as 1, so 0 × 1000 gives 2048000. NaN or infinite sizes use the 1600 × 1000 default, which
// gives 1280.
const BoardCase kBoardCases[] = {
    {"Wide", {1600, 1000}, {2048, 1280}},
    {"OddHeightRoundsDownToEven", {1600, 1001}, {2048, 1280}},
    {"Square", {1000, 1000}, {2048, 2048}},
    {"FlatIsAtLeastTwo", {1600, 0.1}, {2048, 2}},
    {"NoWidthCountsAsOne", {0, 1}, {2048, 2048}},
    {"NoWidthOfATallBoard", {0, 1000}, {2048, 2048000}},
    {"TallBoard", {1000, 4000}, {2048, 8192}},
    {"HalfRoundsAwayFromZero", {4096, 7}, {2048, 4}},
    {"NotFiniteIsTheDefaultCanvas", {qQNaN(), 1000}, {2048, 1280}},
    {"InfiniteIsTheDefaultCanvas", {1600, qInf()}, {2048, 1280}},
};

class WhiteboardRecordingSize : public ::testing::TestWithParam<BoardCase> {};

// whiteboardVideoSize returns an integer QSize, so the expected sizes are compared exactly.
TEST_P(WhiteboardRecordingSize, KeepsTheBoardsShapeAtAnEvenHeight) {
    EXPECT_EQ(whiteboardVideoSize(GetParam().canvas), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WhiteboardRecordingSize, ::testing::ValuesIn(kBoardCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

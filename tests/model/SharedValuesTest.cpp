// The shared string enumerations, the colour record and the pointer sample.

#include "model/AnnotationEnumerations.h"
#include "model/EditEnumerations.h"
#include "model/PointerSample.h"
#include "model/WhiteboardColor.h"

#include "JsonValueText.h"

#include <gtest/gtest.h>

#include <QHash>

#include <string>

using namespace rendivo;

namespace {

using rendivo::test::parseValue;

// Every case of every enumeration writes its name and reads back to itself;
// names are matched case-sensitively.
template <class E>
void expectRoundTrip(std::initializer_list<const char*> names) {
    // The expected names must cover the whole table, so a case added to or missing from the enum
    // fails here.
    ASSERT_EQ(json::EnumNames<E>::values.size(), names.size());
    size_t i = 0;
    for (const char* name : names) {
        // The i-th table entry is paired with the i-th expected name, so the table's order is
        // checked as well as its names.
        const E e = json::EnumNames<E>::values[i++].first;
        EXPECT_EQ(json::encode(e).toString(), QString::fromUtf8(name));
        EXPECT_EQ(json::decode<E>(QJsonValue(QString::fromUtf8(name))), e);
        // None of the names is all upper case, so the upper-cased form always differs and must
        // fail.
        EXPECT_THROW(json::decode<E>(QJsonValue(QString::fromUtf8(name).toUpper())), DecodingError) << name;
    }
    // A number and an empty string are never valid names.
    EXPECT_THROW(json::decode<E>(QJsonValue(1)), DecodingError);
    EXPECT_THROW(json::decode<E>(QJsonValue(QString())), DecodingError);
}

}  // namespace

// Each list gives the cases in the exact order of their name table.
TEST(SharedEnumerations, CasesInOrderWithTheirStoredNames) {
    expectRoundTrip<WebcamShape>({"circle", "roundedRectangle"});
    expectRoundTrip<Corner>({"topLeft", "topRight", "bottomLeft", "bottomRight"});
    expectRoundTrip<WhiteboardLayout>({"fill", "onScreen"});
    expectRoundTrip<ExportCodec>({"h264", "hevc"});
    expectRoundTrip<ExportResolution>({"p1080", "source"});
    expectRoundTrip<ExportFrameRate>({"source", "fps30", "fps60"});
    expectRoundTrip<AnnotationTool>({"pointer", "pen", "highlighter", "arrow", "rectangle", "ellipse", "text", "eraser"});
    expectRoundTrip<AnnotationMode>({"interact", "annotate"});
    expectRoundTrip<PointerStyle>({"dot", "laser", "spotlight"});
    expectRoundTrip<HandControlMode>({"off", "pointer", "pointerDraw"});
}

// Every corner is checked on both axes.
TEST(SharedEnumerations, CornerQueries) {
    EXPECT_TRUE(isTop(Corner::topLeft));
    EXPECT_TRUE(isTop(Corner::topRight));
    EXPECT_FALSE(isTop(Corner::bottomLeft));
    EXPECT_FALSE(isTop(Corner::bottomRight));
    EXPECT_TRUE(isLeft(Corner::topLeft));
    EXPECT_TRUE(isLeft(Corner::bottomLeft));
    EXPECT_FALSE(isLeft(Corner::topRight));
    EXPECT_FALSE(isLeft(Corner::bottomRight));
}

struct ColorCase {
    const char* name;
    const char* json;
    bool ok;
    WhiteboardColor expected;
};

class WhiteboardColorReading : public ::testing::TestWithParam<ColorCase> {};

// A valid colour round-trips and writes exactly three keys.
TEST_P(WhiteboardColorReading, StrictThreeComponents) {
    const ColorCase& c = GetParam();
    if (c.ok) {
        const WhiteboardColor color = WhiteboardColor::fromJson(parseValue(c.json));
        EXPECT_EQ(color, c.expected);
        EXPECT_EQ(WhiteboardColor::fromJson(color.toJson()), color);
        EXPECT_EQ(color.toJson().toObject().size(), 3);
    } else {
        EXPECT_THROW(WhiteboardColor::fromJson(parseValue(c.json)), DecodingError);
    }
}

// Components are kept unclamped (2.5 and −1 survive). An extra key such as alpha is ignored and
// dropped on re-encode. A missing, text or null component, or an array, throws.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteboardColorReading,
    ::testing::Values(ColorCase{"plain", R"({"red":0.12,"green":0.12,"blue":0.14})", true, {0.12, 0.12, 0.14}},
                      ColorCase{"outOfRangeKept", R"({"red":2.5,"green":-1,"blue":0})", true, {2.5, -1, 0}},
                      ColorCase{"extraKeyIgnored", R"({"red":1,"green":0,"blue":0,"alpha":0.5})", true, {1, 0, 0}},
                      ColorCase{"missingBlue", R"({"red":1,"green":0})", false, {}},
                      ColorCase{"textComponent", R"({"red":"1","green":0,"blue":0})", false, {}},
                      ColorCase{"nullComponent", R"({"red":1,"green":null,"blue":0})", false, {}},
                      ColorCase{"notAnObject", R"([1,0,0])", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Equal colours must hash alike. Here −0.0 compares equal to 0.0, so it hashes the same under both
// qHash and std::hash, and the set keeps one entry. Swapping two components must change the hash.
TEST(WhiteboardColorHash, NegativeZeroEqualsAndHashesLikeZero) {
    const WhiteboardColor a{0.0, 0.5, 1.0};
    const WhiteboardColor b{-0.0, 0.5, 1.0};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<WhiteboardColor>{}(a), std::hash<WhiteboardColor>{}(b));
    EXPECT_NE(qHash(a), qHash(WhiteboardColor{0.5, 0.0, 1.0})) << "components hashed in order";
    QSet<WhiteboardColor> set{a, b};
    EXPECT_EQ(set.size(), 1);
}

TEST(WhiteboardColorEncoding, NonFiniteComponentFails) {
    // Encoding refuses a NaN component instead of writing it.
    EXPECT_THROW(WhiteboardColor({std::nan(""), 0, 0}).toJson(), EncodingError);
}

struct PointerSampleCase {
    const char* name;
    const char* json;
    bool ok;
};

class PointerSampleReading : public ::testing::TestWithParam<PointerSampleCase> {};

// All four keys are required with exact types: visible must be a bool, and t and x must be
// numbers.
TEST_P(PointerSampleReading, EveryKeyRequired) {
    const auto& c = GetParam();
    if (c.ok) {
        const PointerSample s = PointerSample::fromJson(parseValue(c.json));
        EXPECT_EQ(s, (PointerSample{1.5, 0.25, 0.75, false}));
        EXPECT_EQ(PointerSample::fromJson(s.toJson()), s);
        // The expected key list is alphabetical, which is the order `QJsonObject` returns keys in.
        EXPECT_EQ(s.toJson().toObject().keys(), (QStringList{"t", "visible", "x", "y"}));
    } else {
        EXPECT_THROW(PointerSample::fromJson(parseValue(c.json)), DecodingError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerSampleReading,
    ::testing::Values(PointerSampleCase{"complete", R"({"t":1.5,"x":0.25,"y":0.75,"visible":false})", true},
                      PointerSampleCase{"withoutVisible", R"({"t":1.5,"x":0.25,"y":0.75})", false},
                      PointerSampleCase{"visibleAsNumber", R"({"t":1.5,"x":0.25,"y":0.75,"visible":0})", false},
                      PointerSampleCase{"withoutT", R"({"x":0.25,"y":0.75,"visible":true})", false},
                      PointerSampleCase{"xAsText", R"({"t":1,"x":"0.25","y":0.75,"visible":true})", false}),
    [](const auto& info) { return std::string(info.param.name); });

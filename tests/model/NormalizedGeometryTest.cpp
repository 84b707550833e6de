/*
 * Checks the strict decoding of normalized points and rectangles, and how they compare and hash.
 * Each case is parsed, then must either throw DecodingError or read to the expected value and
 * write exactly its own keys. Values outside 0..1 are kept, and extra keys are ignored and not
 * written back. Hashing treats -0.0 as 0, and a NaN coordinate makes a point unequal to itself and
 * unable to be encoded.
 */
#include "model/Json.h"
#include "model/NormalizedPoint.h"
#include "model/NormalizedRect.h"

#include <gtest/gtest.h>

#include <QHash>

#include <cmath>
#include <unordered_set>

using namespace rendivo;

namespace {

// An empty expected value means decoding must throw.
struct PointCase {
    const char* name;
    const char* json;
    std::optional<NormalizedPoint> expected;  // nullopt: must fail
};

class NormalizedPointDecoding : public ::testing::TestWithParam<PointCase> {};

// A decoded point writes only x and y and reads back equal.
TEST_P(NormalizedPointDecoding, StrictKeys) {
    const PointCase& c = GetParam();
    const QJsonValue v = json::parse(QByteArray(c.json));
    if (!c.expected) {
        EXPECT_THROW(NormalizedPoint::fromJson(v), DecodingError);
        return;
    }
    const NormalizedPoint p = NormalizedPoint::fromJson(v);
    EXPECT_EQ(p, *c.expected);
    const QJsonObject written = p.toJson().toObject();
    EXPECT_EQ(written.keys(), (QStringList{"x", "y"}));
    EXPECT_EQ(NormalizedPoint::fromJson(written), p);
}

// Missing, string or null coordinates fail, and so does a list in place of an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedPointDecoding,
    ::testing::Values(PointCase{"plain", R"({"x": 0.25, "y": 0.75})", NormalizedPoint{0.25, 0.75}},
                      PointCase{"outsideRangeKept", R"({"x": 1.5, "y": -0.2})", NormalizedPoint{1.5, -0.2}},
                      PointCase{"extraKeyIgnored", R"({"x": 0, "y": 1, "z": 4})", NormalizedPoint{0, 1}},
                      PointCase{"onlyX", R"({"x": 0.25})", std::nullopt},
                      PointCase{"yString", R"({"x": 0.25, "y": "0.75"})", std::nullopt},
                      PointCase{"yNull", R"({"x": 0.25, "y": null})", std::nullopt},
                      PointCase{"notObject", R"([0.25, 0.75])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RectCase {
    const char* name;
    const char* json;
    std::optional<NormalizedRect> expected;
};

// An empty expected value means decoding must throw.
class NormalizedRectDecoding : public ::testing::TestWithParam<RectCase> {};

TEST_P(NormalizedRectDecoding, StrictKeys) {
    const RectCase& c = GetParam();
    const QJsonValue v = json::parse(QByteArray(c.json));
    if (!c.expected) {
        EXPECT_THROW(NormalizedRect::fromJson(v), DecodingError);
        return;
    }
    const NormalizedRect r = NormalizedRect::fromJson(v);
    EXPECT_EQ(r, *c.expected);
    EXPECT_EQ(r.toJson().toObject().keys(), (QStringList{"height", "width", "x", "y"}));
}

// A missing height or a boolean width fails; an unknown angle key reads but is dropped on writing.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizedRectDecoding,
    ::testing::Values(RectCase{"plain", R"({"x": 0.1, "y": 0.2, "width": 0.3, "height": 0.4})", NormalizedRect{0.1, 0.2, 0.3, 0.4}},
                      RectCase{"extraKeyNotWrittenBack", R"({"x": 0, "y": 0, "width": 1, "height": 1, "angle": 9})",
                               NormalizedRect{0, 0, 1, 1}},
                      RectCase{"noHeight", R"({"x": 0.1, "y": 0.2, "width": 0.3})", std::nullopt},
                      RectCase{"widthBool", R"({"x": 0.1, "y": 0.2, "width": true, "height": 0.4})", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// -0.0 and 0 compare equal, so they must hash alike under both qHash and std::hash, or a set would
// keep both.
TEST(NormalizedGeometryHashing, NegativeZeroEqualsAndHashesAsZero) {
    const NormalizedPoint a{0, 0.5};
    const NormalizedPoint b{-0.0, 0.5};
    ASSERT_TRUE(std::signbit(b.x));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<NormalizedPoint>{}(a), std::hash<NormalizedPoint>{}(b));
    EXPECT_EQ(std::unordered_set<NormalizedPoint>({a, b}).size(), 1u);

    const NormalizedRect r1{0, 0, 0.5, 0.5};
    // -0.0 + 0.5 is exactly 0.5, so only the sign of x differs from r1.
    const NormalizedRect r2{-0.0, 0, 0.5, -0.0 + 0.5};
    EXPECT_EQ(qHash(r1), qHash(NormalizedRect{-0.0, -0.0, 0.5, 0.5}));
    EXPECT_EQ(r1, r2);
    // Field order matters to the hash: swapped coordinates are a different point.
    EXPECT_NE(qHash(NormalizedPoint{0.25, 0.75}), qHash(NormalizedPoint{0.75, 0.25}));
}

// NaN compares unequal even to itself, and encoding such a point throws EncodingError instead of
// writing a number.
TEST(NormalizedGeometryHashing, NaNEqualsNothingAndFailsToEncode) {
    const NormalizedPoint p{std::nan(""), 0};
    EXPECT_FALSE(p == p);
    EXPECT_THROW(p.toJson(), EncodingError);
}

}  // namespace

// The homography solver and the hand calibration record.

#include "model/HandCalibration.h"
#include "model/Homography.h"
#include "model/Json.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

// Solved entries are compared to their exact values within this bound, since the elimination need
// not reproduce them bit for bit.
constexpr double kTolerance = 1e-9;

// The four destination corners; the mapped-point checks in the presenter case show their order to
// be (0,0), (1,0), (1,1), (0,1).
std::vector<QPointF> unitSquare() { return HandCalibration::unitSquare(); }

}  // namespace

// expected holds the nine row-major entries when a homography must exist, or nullopt when the
// solver must refuse.
struct SolveCase {
    const char* name;
    std::vector<QPointF> source;
    std::vector<QPointF> destination;
    std::optional<std::array<double, 9>> expected;
};

class HomographySolving : public ::testing::TestWithParam<SolveCase> {};

TEST_P(HomographySolving, SolvesOrRefuses) {
    const SolveCase& c = GetParam();
    const std::optional<Homography> h = Homography::from(c.source, c.destination);
    ASSERT_EQ(h.has_value(), c.expected.has_value());
    if (!h)
        return;
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(h->m[i], (*c.expected)[i], kTolerance) << "entry " << i;
    // The matrix is scaled so its last entry is exactly 1, not merely close.
    EXPECT_EQ(h->m[8], 1.0);
    // Each source point must land on its own destination partner, which checks the pairing order
    // as well as the matrix.
    for (size_t i = 0; i < 4; ++i) {
        const QPointF mapped = h->apply(c.source[i]);
        EXPECT_NEAR(mapped.x(), c.destination[i].x(), kTolerance);
        EXPECT_NEAR(mapped.y(), c.destination[i].y(), kTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HomographySolving,
    ::testing::Values(
        SolveCase{"identity", unitSquare(), unitSquare(), std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}},
        SolveCase{"presenterFacingCamera",
                  {{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}},
                  unitSquare(),
                  std::array<double, 9>{-2.5, 0, 1.75, 0, -2.5, 1.75, 0, 0, 1}},
        SolveCase{"threeCollinear", {{0, 0}, {0.5, 0.5}, {1, 1}, {0, 1}}, unitSquare(), std::nullopt},
        // Solvable, but only by a map that flattens the plane.
        SolveCase{"threeCollinearFirst", {{0.2, 0.5}, {0.5, 0.5}, {0.8, 0.5}, {0.5, 0.2}}, unitSquare(), std::nullopt},
        SolveCase{"repeatedPoint", {{0.2, 0.2}, {0.2, 0.2}, {0.8, 0.8}, {0.2, 0.8}}, unitSquare(), std::nullopt},
        SolveCase{"threePairs", {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}, std::nullopt},
        SolveCase{"fivePairs", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}},
                  std::nullopt},
        SolveCase{"fourToThree", unitSquare(), {{0, 0}, {1, 0}, {1, 1}}, std::nullopt},
        SolveCase{"nanPoint", {{std::nan(""), 0}, {1, 0}, {1, 1}, {0, 1}}, unitSquare(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// With the bottom row 0 0 1 this map is affine: 0.5 goes to -1.25 + 1.75 = 0.5 and 0.6 to -1.5 +
// 1.75 = 0.25.
TEST(HomographyApply, InterpolatesBetweenCalibrationCorners) {
    const auto h = Homography::from({{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}}, unitSquare());
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->apply({0.5, 0.5}).x(), 0.5, kTolerance);
    EXPECT_NEAR(h->apply({0.5, 0.5}).y(), 0.5, kTolerance);
    EXPECT_NEAR(h->apply({0.6, 0.6}).x(), 0.25, kTolerance);
    EXPECT_NEAR(h->apply({0.6, 0.6}).y(), 0.25, kTolerance);
}

// With the bottom row 1 0 0 the denominator equals x. At x = 0 and at x = 5e-10 the point comes
// back unchanged, so the vanishing cut-off lies above 5e-10; at x = 0.5 the division goes ahead,
// giving 2*0.5/0.5 = 2 and 2*0.4/0.5 = 1.6.
TEST(HomographyApply, VanishingDenominatorPassesPointThrough) {
    Homography h;
    h.m = {2, 0, 0, 0, 2, 0, 1, 0, 0};  // w = x
    EXPECT_EQ(h.apply({0, 0.4}), QPointF(0, 0.4));
    EXPECT_EQ(h.apply({5e-10, 0.4}), QPointF(5e-10, 0.4));
    EXPECT_EQ(h.apply({0.5, 0.4}), QPointF(2, 1.6));
}

// The file form is an object whose m list has exactly nine numbers; eight, ten or a missing m each
// throw.
TEST(HomographyCoding, NineEntriesRoundTripOtherLengthsFail) {
    const auto h = Homography::from({{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}}, unitSquare());
    ASSERT_TRUE(h);
    EXPECT_EQ(Homography::fromJson(json::parse(json::toBytes(h->toJson()))), *h);
    EXPECT_THROW(Homography::fromJson(json::parse(R"({"m":[1,0,0,0,1,0,0,0]})")), DecodingError);
    EXPECT_THROW(Homography::fromJson(json::parse(R"({"m":[1,0,0,0,1,0,0,0,1,0]})")), DecodingError);
    EXPECT_THROW(Homography::fromJson(json::parse(R"({})")), DecodingError);
}

// ok says whether the record decodes; usable whether its camera points yield a homography onto the
// unit square.
struct CalibrationCase {
    const char* name;
    const char* json;
    bool ok;
    bool usable;  // a homography onto the unit square exists
};

class HandCalibrationReading : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(HandCalibrationReading, AllKeysRequired) {
    const CalibrationCase& c = GetParam();
    const QJsonValue v = json::parse(c.json);
    if (!c.ok) {
        EXPECT_THROW(HandCalibration::fromJson(v), DecodingError);
        return;
    }
    const HandCalibration calibration = HandCalibration::fromJson(v);
    // Decoding does not check that the points are solvable: a degenerate or three-point
    // calibration reads fine and only homography() comes back empty.
    EXPECT_EQ(calibration.homography().has_value(), c.usable);
    EXPECT_EQ(HandCalibration::fromJson(calibration.toJson()), calibration);
}

// deviceID, cameraPoints and createdAt are each required; createdAt must be a number rather than
// date text, and each point must be a list of two numbers, not an object or a single number.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandCalibrationReading,
    ::testing::Values(
        CalibrationCase{"usable",
                        R"({"deviceID":"cam","cameraPoints":[[0.7,0.7],[0.3,0.7],[0.3,0.3],[0.7,0.3]],"createdAt":0})",
                        true, true},
        CalibrationCase{"degenerateStillDecodes",
                        R"({"deviceID":"cam","cameraPoints":[[0,0],[0.5,0.5],[1,1],[0,1]],"createdAt":1})", true, false},
        CalibrationCase{"threePoints", R"({"deviceID":"cam","cameraPoints":[[0,0],[1,0],[1,1]],"createdAt":1})", true,
                        false},
        CalibrationCase{"missingDevice", R"({"cameraPoints":[],"createdAt":0})", false, false},
        CalibrationCase{"missingPoints", R"({"deviceID":"cam","createdAt":0})", false, false},
        CalibrationCase{"missingDate", R"({"deviceID":"cam","cameraPoints":[]})", false, false},
        CalibrationCase{"dateAsText", R"({"deviceID":"cam","cameraPoints":[],"createdAt":"2025-01-01T00:00:00Z"})", false,
                        false},
        CalibrationCase{"pointAsObject", R"({"deviceID":"cam","cameraPoints":[{"x":0,"y":0}],"createdAt":0})", false,
                        false},
        CalibrationCase{"pointWithOneNumber", R"({"deviceID":"cam","cameraPoints":[[0.5]],"createdAt":0})", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// createdAt is stored as seconds after a fixed reference instant: one day and 1.5 seconds after it
// gives 86400 + 1.5 = 86401.5. Points are written as [x, y] lists, so the second corner becomes
// [0.3, 0.7].
TEST(HandCalibrationCoding, CreatedAtIsSecondsSince2001) {
    HandCalibration c;
    c.deviceID = "cam-1";
    c.cameraPoints = {{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}};
    c.createdAt = QDateTime::fromString("2001-01-02T00:00:01.500Z", Qt::ISODateWithMs);
    const QJsonObject o = c.toJson().toObject();
    EXPECT_EQ(o.value("createdAt").toDouble(), 86401.5);
    EXPECT_EQ(o.value("cameraPoints").toArray().at(1).toArray(), (QJsonArray{0.3, 0.7}));
    EXPECT_EQ(HandCalibration::fromJson(o), c);
}

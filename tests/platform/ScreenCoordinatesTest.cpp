/*
 * Checks, row by row, that ScreenCoordinates converts a rectangle from Qt's top-left screen space
 * to one measured up from the primary screen's bottom-left corner, and back again, with one table
 * serving both directions.
 */
#include "platform/ScreenCoordinates.h"

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo {
namespace {

struct ScreenCoordinatesCase {
    std::string_view name;
    QRectF primary;
    QRectF qtRect;
    QRectF bottomLeft;
};

// With primary height 900, y 50 and height 100 become 900 − 50 − 100 = 750; x is measured from the
// primary's left edge, so 2020 becomes 100 when it starts at 1920.
const ScreenCoordinatesCase kScreenCoordinatesCases[] = {
    {"PrimaryAtOrigin", {0, 0, 1440, 900}, {100, 50, 200, 100}, {100, 750, 200, 100}},
    {"PrimaryRightOfAnother", {1920, 0, 1440, 900}, {2020, 50, 200, 100}, {100, 750, 200, 100}},
    {"LeftOfPrimaryKeepsNegativeX", {0, 0, 1440, 900}, {-1000, 100, 300, 200}, {-1000, 600, 300, 200}},
    {"BelowPrimary", {0, 0, 1440, 900}, {10, 950, 100, 100}, {10, -150, 100, 100}},
    {"NoPrimaryLeavesRect", {}, {100, 50, 200, 100}, {100, 50, 200, 100}},
};

class ScreenCoordinatesTest : public ::testing::TestWithParam<ScreenCoordinatesCase> {};

TEST_P(ScreenCoordinatesTest, ConvertsBothWays) {
    const ScreenCoordinatesCase& c = GetParam();
    EXPECT_EQ(ScreenCoordinates::toBottomLeft(c.qtRect, c.primary), c.bottomLeft);
    EXPECT_EQ(ScreenCoordinates::fromBottomLeft(c.bottomLeft, c.primary), c.qtRect);
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenCoordinatesTest, ::testing::ValuesIn(kScreenCoordinatesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo

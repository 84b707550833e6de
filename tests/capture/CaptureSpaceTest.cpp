/*
 * Checks that CaptureSpace maps points and rects given in bottom-left screen coordinates to
 * fractions of a display's or window's area, measured from its top-left corner. Values outside the
 * area are not clamped. An area without width or height yields the centre for a point and the
 * whole area (0, 0, 1, 1) for a rect. Display areas are given in bottom-left coordinates, while
 * window bounds are top-left and are flipped using the primary screen's height.
 */
#include "capture/CaptureSpace.h"

#include <gtest/gtest.h>

using namespace rendivo;

namespace {

struct PointCase {
    const char* name;
    CaptureSpace space;
    QPointF point;  // bottom-left screen coordinates
    double primaryHeight;
    NormalizedPoint expected;
};

// For a display, y is (top − py) / height with top = y + height. Beside the primary, (2560, 256)
// gives x = (2560 − 1920) / 1280 = 0.5 and y = (1024 − 256) / 1024 = 0.75. A window's top is
// primaryHeight − y, so bounds (100, 50, 800, 600) on a 1080-high primary put (500, 730) at (400 /
// 800, 300 / 600) = (0.5, 0.5). With primary height 0, the same formula gives 0.5 for (500, −350).
const PointCase kPointCases[] = {
    {"DisplayTopCentre", CaptureSpace::display({0, 0, 1920, 1080}), {960, 1080}, 1080, {0.5, 0}},
    {"DisplayOutsideIsNotClamped", CaptureSpace::display({0, 0, 1920, 1080}), {2000, -10}, 1080,
     {2000.0 / 1920, 1 + 10.0 / 1080}},
    {"DisplayBesideThePrimary", CaptureSpace::display({1920, 0, 1280, 1024}), {2560, 256}, 1080, {0.5, 0.75}},
    {"DisplayWithoutWidth", CaptureSpace::display({0, 0, 0, 1080}), {10, 10}, 1080, {0.5, 0.5}},
    {"DisplayWithoutHeight", CaptureSpace::display({0, 0, 1920, -5}), {10, 10}, 1080, {0.5, 0.5}},
    {"WindowCentre", CaptureSpace::window({100, 50, 800, 600}), {500, 730}, 1080, {0.5, 0.5}},
    {"WindowTopLeft", CaptureSpace::window({100, 50, 800, 600}), {100, 1030}, 1080, {0, 0}},
    {"WindowWithoutAScreen", CaptureSpace::window({100, 50, 800, 600}), {500, -350}, 0, {0.5, 0.5}},
    {"WindowWithoutArea", CaptureSpace::window({100, 50, 0, 0}), {500, 730}, 1080, {0.5, 0.5}},
};

class CaptureSpacePoints : public ::testing::TestWithParam<PointCase> {};

TEST_P(CaptureSpacePoints, NormalisesToTheTopLeftOfTheArea) {
    const PointCase& c = GetParam();
    const NormalizedPoint p = c.space.normalizedPoint(c.point, c.primaryHeight);
    EXPECT_DOUBLE_EQ(p.x, c.expected.x);
    EXPECT_DOUBLE_EQ(p.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureSpacePoints, ::testing::ValuesIn(kPointCases),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

struct RectCase {
    const char* name;
    CaptureSpace space;
    QRectF rect;  // bottom-left screen coordinates
    double primaryHeight;
    NormalizedRect expected;
};

// In the overhanging case, the rect's top is 896 + 256 = 1152, above the 1024-high display. That
// gives y = (1024 − 1152) / 1024 = −0.125, and x = −128 / 1024 = −0.125 likewise.
const RectCase kRectCases[] = {
    {"DisplayCentreQuarter", CaptureSpace::display({0, 0, 1920, 1080}), {480, 270, 960, 540}, 1080,
     {0.25, 0.25, 0.5, 0.5}},
    {"DisplayOverhanging", CaptureSpace::display({0, 0, 1024, 1024}), {-128, 896, 256, 256}, 1080,
     {-0.125, -0.125, 0.25, 0.25}},
    {"DisplayWithoutWidth", CaptureSpace::display({0, 0, 0, 1080}), {1, 2, 3, 4}, 1080, {0, 0, 1, 1}},
    // Top-left bounds (100, 50, 800, 600) on a 1080-high primary: its bottom-left
    // y spans 430…1030.
    {"WindowTopHalf", CaptureSpace::window({100, 50, 800, 600}), {100, 730, 400, 300}, 1080, {0, 0, 0.5, 0.5}},
    {"WindowWithoutArea", CaptureSpace::window({100, 50, 800, 0}), {1, 2, 3, 4}, 1080, {0, 0, 1, 1}},
};

class CaptureSpaceRects : public ::testing::TestWithParam<RectCase> {};

TEST_P(CaptureSpaceRects, NormalisesFromTheTopLeftCorner) {
    const RectCase& c = GetParam();
    const NormalizedRect r = c.space.normalizedRect(c.rect, c.primaryHeight);
    EXPECT_DOUBLE_EQ(r.x, c.expected.x);
    EXPECT_DOUBLE_EQ(r.y, c.expected.y);
    EXPECT_DOUBLE_EQ(r.width, c.expected.width);
    EXPECT_DOUBLE_EQ(r.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureSpaceRects, ::testing::ValuesIn(kRectCases),
                         [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

}  // namespace

#include "render/PlanarResampler.h"

#include "platform/Yuv420Frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace rendivo {
namespace {

using PixelOf = std::function<int(int x, int y)>;

// A picture whose three planes are given per sample.
Yuv420Frame resamplerSource(int width, int height, const PixelOf& luma, const PixelOf& blue, const PixelOf& red) {
    Yuv420Frame frame = Yuv420Frame::allocate(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.planes.y[y * frame.planes.yStride + x] = static_cast<std::uint8_t>(luma(x, y));
    for (int y = 0; y < frame.chromaHeight(); ++y)
        for (int x = 0; x < frame.chromaWidth(); ++x) {
            frame.planes.u[y * frame.planes.uStride + x] = static_cast<std::uint8_t>(blue(x, y));
            frame.planes.v[y * frame.planes.vStride + x] = static_cast<std::uint8_t>(red(x, y));
        }
    return frame;
}

int lumaAt(const Yuv420Frame& frame, int x, int y) { return frame.planes.y[y * frame.planes.yStride + x]; }
int blueAt(const Yuv420Frame& frame, int x, int y) { return frame.planes.u[y * frame.planes.uStride + x]; }

const Bt709Value kResamplerBackground{20, 130, 125};

struct FlatCase {
    std::string_view name;
    QSize source;
    QSize target;
    QRectF placement;
};

// Zoomed in at the centre and at an edge, at sub-pixel offsets, shrunk and
// enlarged, with odd sizes: a flat picture stays exactly flat wherever it
// shows, and exactly the background wherever it does not.
const FlatCase kFlatCases[] = {
    {"zoomInAtTheCentre", {64, 36}, {64, 36}, {-32, -18, 128, 72}},
    {"zoomInAtTheRightEdge", {64, 36}, {64, 36}, {-64, -18, 128, 72}},
    {"subPixelOffsets", {64, 36}, {64, 36}, {-17.3, -9.71, 101.9, 57.3}},
    {"shrunkBelowTheAreaFactor", {130, 74}, {64, 36}, {-3.25, -1.5, 70.5, 39.7}},
    {"shrunkSlightly", {70, 40}, {64, 36}, {-0.4, -0.2, 66.5, 38.0}},
    {"enlargedInsideBars", {31, 23}, {64, 36}, {9.6, 2.3, 44.1, 31.7}},
    {"oddSizes", {33, 19}, {65, 37}, {-5.5, -3.5, 77.3, 44.6}},
};

class PlanarResamplerFlatTest : public testing::TestWithParam<FlatCase> {};

TEST_P(PlanarResamplerFlatTest, AFlatPictureStaysFlat) {
    const FlatCase& c = GetParam();
    const Yuv420Frame source = resamplerSource(
        c.source.width(), c.source.height(), [](int, int) { return 181; }, [](int, int) { return 70; },
        [](int, int) { return 200; });
    Yuv420Frame target = Yuv420Frame::allocate(c.target.width(), c.target.height());
    PlanarResampler resampler;
    resampler.draw(source, c.placement, target, kResamplerBackground);

    const QRectF& p = c.placement;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            const bool inside = p.contains(QPointF(x + 0.5, y + 0.5)) && x + 0.5 < p.right() && y + 0.5 < p.bottom();
            ASSERT_EQ(lumaAt(target, x, y), inside ? 181 : kResamplerBackground.y) << x << "," << y;
        }
    // A chroma block lies between the two by the share of its pixels inside.
    for (int y = 0; y < target.chromaHeight(); ++y)
        for (int x = 0; x < target.chromaWidth(); ++x) {
            int inside = 0, all = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int lx = 2 * x + dx, ly = 2 * y + dy;
                    if (lx >= target.width || ly >= target.height)
                        continue;
                    ++all;
                    inside += lumaAt(target, lx, ly) == 181 ? 1 : 0;
                }
            const double expected = (inside * 70.0 + (all - inside) * kResamplerBackground.u) / all;
            ASSERT_NEAR(blueAt(target, x, y), expected, 0.5) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Placements, PlanarResamplerFlatTest, testing::ValuesIn(kFlatCases),
                         [](const testing::TestParamInfo<FlatCase>& info) { return std::string(info.param.name); });

// One bright column of a dark picture.
Yuv420Frame lineSource(int width, int height, int column) {
    return resamplerSource(
        width, height, [column](int x, int) { return x == column ? 235 : 16; }, [](int, int) { return 128; },
        [](int, int) { return 128; });
}

TEST(PlanarResamplerTest, AnIntegerShiftCopiesEverySampleExactly) {
    const Yuv420Frame source = resamplerSource(
        40, 30, [](int x, int y) { return (x * 37 + y * 11) % 256; }, [](int x, int y) { return (x * 5 + y * 3) % 256; },
        [](int x, int y) { return (x * 7 + y * 13) % 256; });
    Yuv420Frame target = Yuv420Frame::allocate(40, 30);
    PlanarResampler resampler;
    resampler.draw(source, QRectF(-6, 4, 40, 30), target, kResamplerBackground);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(lumaAt(target, x, y), y < 4 || x >= 34 ? kResamplerBackground.y : lumaAt(source, x + 6, y - 4));
    for (int y = 2; y < 15; ++y)
        for (int x = 0; x < 17; ++x)
            ASSERT_EQ(blueAt(target, x, y), blueAt(source, x + 3, y - 2));
}

TEST(PlanarResamplerTest, HalvingAveragesEachBlockOfFour) {
    const Yuv420Frame source = resamplerSource(
        40, 20, [](int x, int y) { return (x * 41 + y * 23) % 256; }, [](int, int) { return 128; },
        [](int, int) { return 128; });
    Yuv420Frame target = Yuv420Frame::allocate(20, 10);
    PlanarResampler resampler;
    resampler.draw(source, QRectF(0, 0, 20, 10), target, kResamplerBackground);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const int sum = lumaAt(source, 2 * x, 2 * y) + lumaAt(source, 2 * x + 1, 2 * y) +
                            lumaAt(source, 2 * x, 2 * y + 1) + lumaAt(source, 2 * x + 1, 2 * y + 1);
            ASSERT_EQ(lumaAt(target, x, y), (sum + 2) / 4) << x << "," << y;
        }
}

// Shrinking by a whole factor averages each block of factor × factor
// samples: exactly where the weights are powers of two, within one step
// where they are fifths. Five or more rows to a block take the path that
// sums many rows.
struct BlockCase {
    std::string_view name;
    int factor;
    int tolerance;
};

const BlockCase kBlockCases[] = {
    {"byFour", 4, 0},
    {"byFive", 5, 1},
    {"bySix", 6, 1},
};

class PlanarResamplerBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(PlanarResamplerBlockTest, AWholeFactorAveragesEachBlock) {
    const BlockCase& c = GetParam();
    const int f = c.factor;
    const Yuv420Frame source = resamplerSource(
        10 * f, 6 * f, [](int x, int y) { return (x * 41 + y * 23) % 256; }, [](int x, int y) { return (x * 7 + y) % 256; },
        [](int, int) { return 128; });
    Yuv420Frame target = Yuv420Frame::allocate(10, 6);
    PlanarResampler resampler;
    resampler.draw(source, QRectF(0, 0, 10, 6), target, kResamplerBackground);
    // Each plane: the target's sample against the rounded mean of its block.
    const auto check = [&](int (*at)(const Yuv420Frame&, int, int), int width, int height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int dy = 0; dy < f; ++dy)
                    for (int dx = 0; dx < f; ++dx)
                        sum += at(source, f * x + dx, f * y + dy);
                ASSERT_NEAR(at(target, x, y), (sum + f * f / 2) / (f * f), c.tolerance) << x << "," << y;
            }
    };
    check(lumaAt, 10, 6);
    check(blueAt, 5, 3);
}

INSTANTIATE_TEST_SUITE_P(Factors, PlanarResamplerBlockTest, testing::ValuesIn(kBlockCases),
                         [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

struct LineCase {
    std::string_view name;
    double left;   // of the placement; the source is 80 wide
    double scale;
    int brightest;  // the output column the line lands on
};

// Column 40 of the source spans [left + 40 scale, left + 41 scale) on the output.
const LineCase kLineCases[] = {
    {"unscaled", 3, 1, 43},
    {"zoomedTwiceAtAQuarterPixel", -30.25, 2, 50},  // [49.75, 51.75): columns 50 and 51
    {"zoomedThreeTimes", -60, 3, 61},               // [60, 63): 61 in the middle
    {"shrunkByFour", 0, 0.25, 10},                  // one quarter of column 10
};

class PlanarResamplerLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(PlanarResamplerLineTest, AOnePixelLineLandsWhereItShould) {
    const LineCase& c = GetParam();
    const Yuv420Frame source = lineSource(80, 8, 40);
    Yuv420Frame target = Yuv420Frame::allocate(80, 8);
    PlanarResampler resampler;
    resampler.draw(source, QRectF(c.left, 0, 80 * c.scale, 8), target, kResamplerBackground);
    const int row = 4;
    int brightest = 0;
    for (int x = 1; x < 80; ++x)
        if (lumaAt(target, x, row) > lumaAt(target, brightest, row))
            brightest = x;
    EXPECT_EQ(brightest, c.brightest);
    // Symmetric about the line's middle where that is a pixel's centre.
    if (c.scale == 3) {
        EXPECT_EQ(lumaAt(target, 60, row), lumaAt(target, 62, row));
    }
    // Far from it the picture stays dark.
    EXPECT_EQ(lumaAt(target, c.brightest + 4 < 80 ? c.brightest + 4 : c.brightest - 4, row), 16);
}

INSTANTIATE_TEST_SUITE_P(Scales, PlanarResamplerLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A placement that is empty, not finite or wholly outside leaves only the
// background; nothing is read outside the source.
TEST(PlanarResamplerTest, APlacementShowingNothingLeavesTheBackground) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Yuv420Frame source = lineSource(16, 8, 3);
    for (const QRectF& placement : {QRectF(0, 0, 0, 8), QRectF(nan, 0, 16, 8), QRectF(0, 0, inf, 8),
                                    QRectF(40, 0, 16, 8), QRectF(-1e12, -1e12, 1e9, 1e9)}) {
        Yuv420Frame target = Yuv420Frame::allocate(15, 7);
        PlanarResampler resampler;
        resampler.draw(source, placement, target, kResamplerBackground);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 15; ++x)
                ASSERT_EQ(lumaAt(target, x, y), kResamplerBackground.y);
        EXPECT_EQ(blueAt(target, 7, 3), kResamplerBackground.u);
    }
}

}  // namespace
}  // namespace rendivo

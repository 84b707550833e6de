/*
 * Checks GaussianBlur::blur on interleaved four-channel float buffers. One test runs at several
 * sigmas, and another shows that a sigma of zero, a negative sigma or a sigma that is not a number
 * leaves the buffer untouched.
 */
#include "render/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rendivo {
namespace {

class GaussianBlurSigmaTest : public testing::TestWithParam<double> {};

// A single bright pixel spreads into a bell of the requested sigma and
// keeps its total; a flat picture stays flat up to its edges.
TEST_P(GaussianBlurSigmaTest, SpreadsAnImpulseBySigmaAndKeepsFlatAreasFlat) {
    const double sigma = GetParam();
    // The odd side puts the impulse on an exact centre pixel 80 pixels from each edge.
    const int size = 161;
    std::vector<float> pixels(static_cast<size_t>(size) * size * 4, 0.0f);
    const int centre = size / 2;
    for (int c = 0; c < 4; ++c)
        pixels[(static_cast<size_t>(centre) * size + centre) * 4 + c] = 1000.0f;
    GaussianBlur blur;
    blur.blur(pixels, size, size, sigma);

    double total = 0;
    double variance = 0;
    // Summing each column of channel 0 turns the picture into one dimension. The sum of all
    // columns is the total that must be kept, and the column-weighted squared distance from the
    // centre column is the horizontal variance, whose square root should come back near sigma.
    for (int x = 0; x < size; ++x) {
        double column = 0;
        for (int y = 0; y < size; ++y)
            column += pixels[(static_cast<size_t>(y) * size + x) * 4];
        total += column;
        variance += column * (x - centre) * (x - centre);
    }
    EXPECT_NEAR(total, 1000, 0.5);
    // The tolerance grows with sigma: 0.42 at sigma 1, 3.3 at sigma 25.
    EXPECT_NEAR(std::sqrt(variance / total), sigma, 0.12 * sigma + 0.3);

    std::vector<float> flat(static_cast<size_t>(40) * 30 * 4, 77.0f);
    blur.blur(flat, 40, 30, sigma);
    for (float value : flat)
        ASSERT_NEAR(value, 77.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Sigmas, GaussianBlurSigmaTest, testing::Values(1.0, 3.0, 10.0, 25.0),
                         [](const auto& info) { return "sigma" + std::to_string(static_cast<int>(info.param)); });

TEST(GaussianBlurTest, NoSigmaChangesNothing) {
    std::vector<float> pixels{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<float> original = pixels;
    GaussianBlur blur;
    for (double sigma : {0.0, -2.0, std::nan("")})
        blur.blur(pixels, 2, 1, sigma);
    EXPECT_EQ(pixels, original);
}

}  // namespace
}  // namespace rendivo

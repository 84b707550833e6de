/*
 * Blurs the pixels in place: for each of the three box radii derived from sigma, every row and
 * then every column gets one box pass. Each pass copies its line into m_line and writes the
 * averages back into the picture.
 */
#include "render/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rendivo {

namespace {

constexpr int kPasses = 3;

// Radii of three box filters whose sequence has the variance of a Gaussian
// of `sigma` (the widths are odd, differing by 2 at most).
std::array<int, kPasses> boxRadii(double sigma) {
    // The ideal width of three equal boxes comes from a width-w box's variance, (w² − 1) / 12.
    // Lower is that width rounded down to odd; the first m boxes take it and the rest take two
    // more. Sigma 2 gives √17 ≈ 4.12, so widths 3 and 5 and m = lround(1.5) = 2, which makes radii
    // 1, 1, 2.
    const double ideal = std::sqrt(12 * sigma * sigma / kPasses + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double lowerCount =
        (12 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower - 3.0 * kPasses) / (-4.0 * lower - 4);
    const int m = static_cast<int>(std::lround(lowerCount));
    std::array<int, kPasses> radii{};
    for (int i = 0; i < kPasses; ++i)
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass along a line of `count` pixels `stride` floats apart, from
// `line` (a packed copy) back into `out`; the edges repeat.
void boxPass(const float* line, float* out, int count, long stride, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    float sum[4] = {0, 0, 0, 0};
    for (int j = -radius; j <= radius; ++j) {
        const float* p = line + 4 * std::clamp(j, 0, count - 1);
        for (int c = 0; c < 4; ++c)
            sum[c] += p[c];
    }
    for (int i = 0; i < count; ++i) {
        float* o = out + i * stride;
        for (int c = 0; c < 4; ++c)
            o[c] = sum[c] * scale;
        // Slides the window by adding the pixel at i + radius + 1 and dropping the one at i −
        // radius, both clamped. The seed above likewise counted pixel 0 radius + 1 times.
        const float* add = line + 4 * std::min(i + radius + 1, count - 1);
        const float* drop = line + 4 * std::max(i - radius, 0);
        for (int c = 0; c < 4; ++c)
            sum[c] += add[c] - drop[c];
    }
}

}  // namespace

void GaussianBlur::blur(std::vector<float>& pixels, int width, int height, double sigma) {
    if (!(sigma > 0) || !std::isfinite(sigma) || width <= 0 || height <= 0)
        return;
    const size_t longest = static_cast<size_t>(std::max(width, height)) * 4;
    if (m_line.capacity() < longest)
        ++m_allocations;
    m_line.resize(std::max(m_line.size(), longest));

    // Reading from m_line rather than the picture lets boxPass overwrite the very line it is
    // averaging.
    for (const int radius : boxRadii(sigma)) {
        if (radius <= 0)
            continue;
        for (int y = 0; y < height; ++y) {
            float* row = pixels.data() + static_cast<size_t>(y) * width * 4;
            std::copy(row, row + static_cast<size_t>(width) * 4, m_line.begin());
            boxPass(m_line.data(), row, width, 4, radius);
        }
        for (int x = 0; x < width; ++x) {
            float* column = pixels.data() + static_cast<size_t>(x) * 4;
            for (int y = 0; y < height; ++y)
                std::copy_n(column + static_cast<size_t>(y) * width * 4, 4, m_line.begin() + y * 4);
            boxPass(m_line.data(), column, height, static_cast<long>(width) * 4, radius);
        }
    }
}

}  // namespace rendivo

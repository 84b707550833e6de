/*
 * Builds the blurred background in steps that share the kept buffers. fill() sizes the small
 * picture and must set m_smallWidth and m_smallHeight before shrink() reads them. shrink()
 * block-averages the screen into it, and the Gaussian blur and adjustColours() then work on it in
 * place. buildTaps() pairs each output column and row with two neighbouring small pixels, and
 * fill() writes every uncovered output pixel by bilinear interpolation between them.
 */
#include "render/LetterboxBlur.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// The blur's sigma in pixels of the shrunken picture.
constexpr double kSmallSigma = 2.5;

// Colour controls of the background: brightness added, saturation around
// the luma, contrast unchanged.
constexpr float kBrightness = -0.25f;
constexpr float kSaturation = 0.8f;

// Rounds each clamped channel to nearest by adding 0.5 before truncating, so darkened values below
// 0 become 0, and sets full alpha.
std::uint32_t opaquePixel(float r, float g, float b) {
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
    return 0xff000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

template <typename T>
void LetterboxBlur::reserve(std::vector<T>& buffer, size_t size) {
    // Counts a growth only when capacity falls short; an equal or smaller size allocates nothing.
    if (buffer.capacity() < size)
        ++m_allocations;
    buffer.resize(size);
}

void LetterboxBlur::shrink(const QImage& screen) {
    const int width = screen.width();
    const int height = screen.height();
    // Each small pixel is the plain average of its block of screen pixels.
    reserve(m_columnBlock, static_cast<size_t>(width));
    reserve(m_blockWidth, static_cast<size_t>(m_smallWidth));
    std::fill(m_blockWidth.begin(), m_blockWidth.end(), 0);
    for (int x = 0; x < width; ++x) {
        // Column x goes to small column x · smallWidth / width, rounded down. Five columns into
        // two give blocks 0, 0, 0, 1, 1, so the widths are 3 and 2.
        m_columnBlock[x] = static_cast<int>(static_cast<long long>(x) * m_smallWidth / width);
        ++m_blockWidth[m_columnBlock[x]];
    }
    reserve(m_small, static_cast<size_t>(m_smallWidth) * m_smallHeight * 4);
    reserve(m_rowSum, static_cast<size_t>(m_smallWidth) * 4);

    int y = 0;
    for (int j = 0; j < m_smallHeight; ++j) {
        // The small picture is never larger than the screen, so every block has at least one row
        // and one column and the area below is never zero.
        const int yEnd = static_cast<int>((static_cast<long long>(j) + 1) * height / m_smallHeight);
        std::fill(m_rowSum.begin(), m_rowSum.end(), 0.0f);
        const int rows = yEnd - y;
        for (; y < yEnd; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(screen.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = line[x];
                float* sum = &m_rowSum[static_cast<size_t>(m_columnBlock[x]) * 4];
                // Alpha is ignored; every small pixel is made opaque.
                sum[0] += static_cast<float>((p >> 16) & 0xff);
                sum[1] += static_cast<float>((p >> 8) & 0xff);
                sum[2] += static_cast<float>(p & 0xff);
            }
        }
        for (int i = 0; i < m_smallWidth; ++i) {
            const float area = static_cast<float>(m_blockWidth[i] * rows);
            const float* sum = &m_rowSum[static_cast<size_t>(i) * 4];
            float* out = &m_small[(static_cast<size_t>(j) * m_smallWidth + i) * 4];
            for (int c = 0; c < 3; ++c)
                out[c] = sum[c] / area;
            out[3] = 255;
        }
    }
}

void LetterboxBlur::adjustColours() {
    const size_t count = static_cast<size_t>(m_smallWidth) * m_smallHeight;
    for (size_t i = 0; i < count; ++i) {
        float* p = &m_small[i * 4];
        // Uses Rec. 709 luma weights. Each channel moves 20 % towards the luma and drops by 63.75:
        // (200, 100, 50) has luma ≈ 117.7, so its red becomes ≈ 119.8.
        const float luma = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        for (int c = 0; c < 3; ++c)
            p[c] = luma + kSaturation * (p[c] - luma) + kBrightness * 255;
    }
}

void LetterboxBlur::buildTaps(std::vector<Tap>& taps, int count, double a, double b, double screenSize, int smallSize) {
    reserve(taps, static_cast<size_t>(count));
    const double toSmall = smallSize / screenSize;
    for (int i = 0; i < count; ++i) {
        // Beyond the picture the edge pixels repeat.
        const double s = std::clamp((a * (i + 0.5) + b) * toSmall - 0.5, 0.0, smallSize - 1.0);
        const int first = static_cast<int>(s);
        taps[i] = Tap{first, std::min(first + 1, smallSize - 1), static_cast<float>(s - first)};
    }
}

void LetterboxBlur::fill(const QImage& screen, double sigma, const Mapping& mapping, QImage& destination,
                         const QRect& covered) {
    if (screen.isNull() || destination.isNull() || !(sigma > 0) || !std::isfinite(sigma))
        return;
    // Shrinks so the blur's sigma becomes kSmallSigma small pixels, and doesn't shrink when sigma
    // is already that small. Sigma 40 on 1920 × 1080 gives factor 0.0625 and a 120 × 68 picture
    // blurred with sigma 40 · 120 / 1920 = 2.5.
    const double factor = std::min(1.0, kSmallSigma / sigma);
    m_smallWidth = std::max(1, static_cast<int>(std::lround(screen.width() * factor)));
    m_smallHeight = std::max(1, static_cast<int>(std::lround(screen.height() * factor)));
    shrink(screen);
    m_blur.blur(m_small, m_smallWidth, m_smallHeight, sigma * m_smallWidth / screen.width());
    adjustColours();

    const int width = destination.width();
    const int height = destination.height();
    buildTaps(m_columnTaps, width, mapping.ax, mapping.bx, screen.width(), m_smallWidth);
    buildTaps(m_rowTaps, height, mapping.ay, mapping.by, screen.height(), m_smallHeight);

    const QRect inside = covered.intersected(destination.rect());
    for (int y = 0; y < height; ++y) {
        const Tap& row = m_rowTaps[y];
        const float* top = &m_small[static_cast<size_t>(row.first) * m_smallWidth * 4];
        const float* bottom = &m_small[static_cast<size_t>(row.second) * m_smallWidth * 4];
        auto* line = reinterpret_cast<std::uint32_t*>(destination.scanLine(y));
        const bool rowCovered = !inside.isEmpty() && y >= inside.top() && y <= inside.bottom();
        for (int x = 0; x < width; ++x) {
            // On a covered row, reaching the span jumps to its last column and the increment
            // resumes after it. Covered pixels keep their contents.
            if (rowCovered && x == inside.left()) {
                x = inside.right();
                continue;
            }
            const Tap& column = m_columnTaps[x];
            const float* a = top + column.first * 4;
            const float* b = top + column.second * 4;
            const float* c = bottom + column.first * 4;
            const float* d = bottom + column.second * 4;
            float rgb[3];
            for (int k = 0; k < 3; ++k) {
                // Interpolates across columns in the upper and lower small rows, then between
                // those by the row weight.
                const float upper = a[k] + column.weight * (b[k] - a[k]);
                const float lower = c[k] + column.weight * (d[k] - c[k]);
                rgb[k] = upper + row.weight * (lower - upper);
            }
            line[x] = opaquePixel(rgb[0], rgb[1], rgb[2]);
        }
    }
}

}  // namespace rendivo

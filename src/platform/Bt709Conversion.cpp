#include "platform/Bt709Conversion.h"

#include <algorithm>
#include <cstddef>

namespace rendivo {

namespace {

// Fixed point with 16 fraction bits; the limited-range scale (219 and 224
// steps of 255) is folded into the coefficients.
constexpr int kShift = 16;
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;

constexpr int fixed(double value) { return static_cast<int>(value * (1 << kShift) + (value < 0 ? -0.5 : 0.5)); }

constexpr int kYr = fixed(kKr * 219.0 / 255.0);
constexpr int kYg = fixed(kKg * 219.0 / 255.0);
constexpr int kYb = fixed(kKb * 219.0 / 255.0);
constexpr int kUr = fixed(-kKr / (2 * (1 - kKb)) * 224.0 / 255.0);
constexpr int kUg = fixed(-kKg / (2 * (1 - kKb)) * 224.0 / 255.0);
constexpr int kUb = fixed(0.5 * 224.0 / 255.0);
constexpr int kVr = fixed(0.5 * 224.0 / 255.0);
constexpr int kVg = fixed(-kKg / (2 * (1 - kKr)) * 224.0 / 255.0);
constexpr int kVb = fixed(-kKb / (2 * (1 - kKr)) * 224.0 / 255.0);
constexpr int kYOffset = (16 << kShift) + (1 << (kShift - 1));
constexpr int kCOffset = (128 << kShift) + (1 << (kShift - 1));

void lumaRow(const std::uint8_t* __restrict in, int width, std::uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) {
        const int b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
        out[x] = static_cast<std::uint8_t>((kYr * r + kYg * g + kYb * b + kYOffset) >> kShift);
    }
}

// One chroma row from two picture rows (the same row twice for an odd last one).
void chromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, int width,
               std::uint8_t* __restrict u, std::uint8_t* __restrict v) {
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const int b = top[8 * x] + top[8 * x + 4] + bottom[8 * x] + bottom[8 * x + 4];
        const int g = top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5];
        const int r = top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6];
        // Sums of four: two more bits to shift away (arithmetic shifts).
        u[x] = static_cast<std::uint8_t>((((kUr * r + kUg * g + kUb * b) >> 2) + kCOffset) >> kShift);
        v[x] = static_cast<std::uint8_t>((((kVr * r + kVg * g + kVb * b) >> 2) + kCOffset) >> kShift);
    }
    if (width % 2 != 0) {
        const int last = width - 1;
        const int b = top[4 * last] + bottom[4 * last];
        const int g = top[4 * last + 1] + bottom[4 * last + 1];
        const int r = top[4 * last + 2] + bottom[4 * last + 2];
        u[pairs] = static_cast<std::uint8_t>((((kUr * r + kUg * g + kUb * b) >> 1) + kCOffset) >> kShift);
        v[pairs] = static_cast<std::uint8_t>((((kVr * r + kVg * g + kVb * b) >> 1) + kCOffset) >> kShift);
    }
}

}  // namespace

void bgraToBt709Planar(const std::uint8_t* bgra, int stride, int width, int height, const PlanarPicture& out,
                       int firstRow, int endRow) {
    if (!bgra || width <= 0 || height <= 0)
        return;
    const int end = endRow < 0 ? height : std::min(endRow, height);
    for (int y = std::max(0, firstRow) & ~1; y < end; y += 2) {
        const std::uint8_t* top = bgra + static_cast<std::ptrdiff_t>(y) * stride;
        const bool pair = y + 1 < height;
        const std::uint8_t* bottom = pair ? top + stride : top;
        lumaRow(top, width, out.y + static_cast<std::ptrdiff_t>(y) * out.yStride);
        if (pair)
            lumaRow(bottom, width, out.y + static_cast<std::ptrdiff_t>(y + 1) * out.yStride);
        chromaRow(top, bottom, width, out.u + static_cast<std::ptrdiff_t>(y / 2) * out.uStride,
                  out.v + static_cast<std::ptrdiff_t>(y / 2) * out.vStride);
    }
}

}  // namespace rendivo

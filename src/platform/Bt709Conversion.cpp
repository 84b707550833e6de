/*
 * Converts 8-bit BGRA pictures to limited-range BT.709 planar YUV with one chroma sample per 2×2
 * pixels. It can also fill a rectangle of a planar picture with one colour, or blend a
 * premultiplied BGRA layer over a planar picture. Luma is computed per pixel and chroma from
 * averaged blocks. Rows go in pairs starting on an even row, so a band that begins on an odd row
 * is widened to the even row above. Source bytes are read in B, G, R, A order.
 */
#include "platform/Bt709Conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace rendivo {

namespace {

// Fixed point with 16 fraction bits; the limited-range scale (219 and 224
// steps of 255) is folded into the coefficients.
constexpr int kShift = 16;
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;

// Rounds half away from zero, so a negative coefficient rounds symmetrically to its positive
// counterpart.
constexpr int fixed(double value) { return static_cast<int>(value * (1 << kShift) + (value < 0 ? -0.5 : 0.5)); }

// With kKg = 0.7152 the three luma coefficients sum to 219/255. White (255, 255, 255) therefore
// lands at about 16 + 219 = 235, and black at 16.
constexpr int kYr = fixed(kKr * 219.0 / 255.0);
constexpr int kYg = fixed(kKg * 219.0 / 255.0);
constexpr int kYb = fixed(kKb * 219.0 / 255.0);
// (kKr + kKg) / (2(1 − kKb)) is 0.5, so kUr + kUg is about −kUb. Any grey gives a difference near
// zero and lands on 128. The V row is built the same way.
constexpr int kUr = fixed(-kKr / (2 * (1 - kKb)) * 224.0 / 255.0);
constexpr int kUg = fixed(-kKg / (2 * (1 - kKb)) * 224.0 / 255.0);
constexpr int kUb = fixed(0.5 * 224.0 / 255.0);
constexpr int kVr = fixed(0.5 * 224.0 / 255.0);
constexpr int kVg = fixed(-kKg / (2 * (1 - kKr)) * 224.0 / 255.0);
constexpr int kVb = fixed(-kKb / (2 * (1 - kKr)) * 224.0 / 255.0);
// Both offsets carry half of 1 << kShift, so the final >> kShift rounds to nearest instead of
// truncating.
constexpr int kYOffset = (16 << kShift) + (1 << (kShift - 1));
constexpr int kCOffset = (128 << kShift) + (1 << (kShift - 1));

// One luma byte per pixel; the alpha byte is ignored. Because the coefficients sum to 219/255,
// byte inputs stay within 16 to 235, so no clamp is needed.
void lumaRow(const std::uint8_t* __restrict in, int width, std::uint8_t* __restrict out) {
    for (int x = 0; x < width; ++x) {
        const int b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
        out[x] = static_cast<std::uint8_t>((kYr * r + kYg * g + kYb * b + kYOffset) >> kShift);
    }
}

// One chroma row from two picture rows (the same row twice for an odd last one).
void chromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, int width,
               std::uint8_t* __restrict u, std::uint8_t* __restrict v) {
    // Each chroma sample sums a 2×2 block, that is, two neighbouring pixels of each of the two
    // rows.
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const int b = top[8 * x] + top[8 * x + 4] + bottom[8 * x] + bottom[8 * x + 4];
        const int g = top[8 * x + 1] + top[8 * x + 5] + bottom[8 * x + 1] + bottom[8 * x + 5];
        const int r = top[8 * x + 2] + top[8 * x + 6] + bottom[8 * x + 2] + bottom[8 * x + 6];
        // Sums of four: two more bits to shift away (arithmetic shifts).
        u[x] = static_cast<std::uint8_t>((((kUr * r + kUg * g + kUb * b) >> 2) + kCOffset) >> kShift);
        v[x] = static_cast<std::uint8_t>((((kVr * r + kVg * g + kVb * b) >> 2) + kCOffset) >> kShift);
    }
    // In an odd-width row the last column has no right neighbour, so only two pixels are summed
    // and one bit is shifted away.
    if (width % 2 != 0) {
        const int last = width - 1;
        const int b = top[4 * last] + bottom[4 * last];
        const int g = top[4 * last + 1] + bottom[4 * last + 1];
        const int r = top[4 * last + 2] + bottom[4 * last + 2];
        u[pairs] = static_cast<std::uint8_t>((((kUr * r + kUg * g + kUb * b) >> 1) + kCOffset) >> kShift);
        v[pairs] = static_cast<std::uint8_t>((((kVr * r + kVg * g + kVb * b) >> 1) + kCOffset) >> kShift);
    }
}

// The linear part of the conversion without the offsets, for premultiplied
// colours (whose offsets scale with their coverage).
inline int lumaOf(int r, int g, int b) { return kYr * r + kYg * g + kYb * b; }
inline int blueDifferenceOf(int r, int g, int b) { return kUr * r + kUg * g + kUb * b; }
inline int redDifferenceOf(int r, int g, int b) { return kVr * r + kVg * g + kVb * b; }

inline std::uint8_t clampedByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The first and one past the last pixel of a row with any coverage; for a
// clear row, `width` and 0.
// Most rows of a layer picture are clear: eight pixels are tested at once.
bool clearOctet(const std::uint8_t* pixels) {
    // Tests eight BGRA pixels (32 bytes) as four 64-bit words. memcpy avoids any alignment
    // assumption about the row. A premultiplied pixel with all four bytes zero has no coverage.
    std::uint64_t words[4];
    std::memcpy(words, pixels, sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) == 0;
}

// Scans in from the left, eight pixels at a time and then one at a time, and in the same way from
// the right. Example: width 20, covered 9..11: the left scan skips octet 0–7, then pixels 8,
// giving first 9; the right scan skips octet 12–19, giving end 12.
void coveredSpan(const std::uint8_t* row, int width, int& first, int& end) {
    const auto clear = [row](int x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * x, sizeof pixel);
        return pixel == 0;
    };
    int x = 0;
    while (x + 8 <= width && clearOctet(row + 4 * x))
        x += 8;
    while (x < width && clear(x))
        ++x;
    first = x;
    if (x == width) {
        end = 0;  // so that the span of a row pair is its covered row's
        return;
    }
    int last = width;
    // The right scan stops at x, so pixels already known to be clear on the left are not tested
    // again.
    while (last - 8 >= x && clearOctet(row + 4 * (last - 8)))
        last -= 8;
    while (last > x && clear(last - 1))
        --last;
    end = last;
}

// `base` under a premultiplied layer: the layer's own value (its coverage
// times the offset, plus its linear part) and what the uncovered share keeps.
// Fixed point with 16 fraction bits; `linear` and `alpha` are sums over
// `parts` pixels, so the whole is `parts` times the value before the division.
inline std::uint8_t under(int base, int linear, int alpha, int offset, int parts) {
    // keep is the uncovered share times parts. Alpha 255 on one pixel leaves 0, so the base
    // vanishes; alpha 0 keeps the whole base. The offset is scaled by alpha/255 because the
    // layer's colour is premultiplied.
    const int keep = 255 * parts - alpha;
    const std::int64_t value = static_cast<std::int64_t>(linear) + static_cast<std::int64_t>(offset) * alpha / 255 +
                               (static_cast<std::int64_t>(base) << kShift) * keep / 255;
    // Dividing by parts averages the summed pixels, and adding half a unit rounds before the shift
    // drops the fraction.
    return clampedByte(static_cast<int>((value / parts + (1 << (kShift - 1))) >> kShift));
}

}  // namespace

// Inputs are clamped first, so out-of-range channels saturate. For example, (255, 255, 255) gives
// luma about 235 and both chroma bytes 128.
Bt709Value bt709Of(int red, int green, int blue) {
    const int r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255), b = std::clamp(blue, 0, 255);
    return Bt709Value{static_cast<std::uint8_t>((lumaOf(r, g, b) + kYOffset) >> kShift),
                      static_cast<std::uint8_t>((blueDifferenceOf(r, g, b) + kCOffset) >> kShift),
                      static_cast<std::uint8_t>((redDifferenceOf(r, g, b) + kCOffset) >> kShift)};
}

void fillBt709Planar(const PlanarPicture& picture, int left, int top, int right, int bottom, Bt709Value value) {
    // An empty or inverted rectangle writes nothing. The rectangle is not clipped, so it must lie
    // inside the picture.
    if (right <= left || bottom <= top)
        return;
    for (int y = top; y < bottom; ++y)
        std::fill_n(picture.y + static_cast<std::ptrdiff_t>(y) * picture.yStride + left, right - left, value.y);
    // The chroma columns are rounded outward to cover every sample that touches the luma area.
    // Example: left 3, right 6 gives chroma columns 1 and 2, which cover luma columns 2 to 5.
    const int cLeft = left / 2, cRight = (right + 1) / 2;
    for (int y = top / 2; y < (bottom + 1) / 2; ++y) {
        std::fill_n(picture.u + static_cast<std::ptrdiff_t>(y) * picture.uStride + cLeft, cRight - cLeft, value.u);
        std::fill_n(picture.v + static_cast<std::ptrdiff_t>(y) * picture.vStride + cLeft, cRight - cLeft, value.v);
    }
}

CoveredBox blendPremultipliedOverBt709(const std::uint8_t* bgra, int stride, int width, int height,
                                       const PlanarPicture& picture, int firstRow, int endRow) {
    // The box starts inverted, so the first covered row pair sets all four edges. If no pair is
    // covered it stays inverted and a default CoveredBox is returned.
    CoveredBox box{width, height, 0, 0};
    // A null or empty layer changes nothing in the picture.
    if (!bgra || width <= 0 || height <= 0)
        return CoveredBox{};
    constexpr int kLumaOffset = 16 << kShift;
    constexpr int kChromaOffset = 128 << kShift;
    // A negative endRow means down to the last row.
    const int end = endRow < 0 ? height : std::min(endRow, height);
    // Rounding down to even keeps each pair aligned with one chroma row: a firstRow of 5 starts at
    // row 4.
    for (int y = std::max(0, firstRow) & ~1; y < end; y += 2) {
        const std::uint8_t* top = bgra + static_cast<std::ptrdiff_t>(y) * stride;
        // On an odd height the last row has no partner and serves as its own bottom row.
        const bool pair = y + 1 < height;
        const std::uint8_t* bottom = pair ? top + stride : top;
        // The bottom row's defaults (first = width, end = 0) make an unpaired last row add nothing
        // to the min and max below.
        int topFirst = 0, topEnd = 0, bottomFirst = width, bottomEnd = 0;
        coveredSpan(top, width, topFirst, topEnd);
        if (pair)
            coveredSpan(bottom, width, bottomFirst, bottomEnd);
        // first is rounded down to even so the chroma loop starts on the first pixel of a pair.
        const int first = std::min(topFirst, bottomFirst) & ~1;
        const int last = std::max(topEnd, bottomEnd);
        // Both rows are clear, so this pair leaves the picture and the box untouched.
        if (last <= first)
            continue;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, pair ? y + 2 : y + 1);
        const int rows = pair ? 2 : 1;
        for (int row = 0; row < rows; ++row) {
            const std::uint8_t* in = row == 0 ? top : bottom;
            std::uint8_t* luma = picture.y + static_cast<std::ptrdiff_t>(y + row) * picture.yStride;
            for (int x = first; x < last; ++x) {
                // A premultiplied pixel with zero alpha adds nothing.
                const int a = in[4 * x + 3];
                if (a == 0)
                    continue;
                luma[x] = under(luma[x], lumaOf(in[4 * x + 2], in[4 * x + 1], in[4 * x]), a, kLumaOffset, 1);
            }
        }
        std::uint8_t* u = picture.u + static_cast<std::ptrdiff_t>(y / 2) * picture.uStride;
        std::uint8_t* v = picture.v + static_cast<std::ptrdiff_t>(y / 2) * picture.vStride;
        for (int x = first; x < last; x += 2) {
            // False only for the last column of an odd width, which has no right neighbour.
            const bool both = x + 1 < width;
            int r = 0, g = 0, b = 0, a = 0;
            for (int row = 0; row < rows; ++row) {
                const std::uint8_t* in = (row == 0 ? top : bottom) + 4 * x;
                b += in[0] + (both ? in[4] : 0);
                g += in[1] + (both ? in[5] : 0);
                r += in[2] + (both ? in[6] : 0);
                a += in[3] + (both ? in[7] : 0);
            }
            if (a == 0)
                continue;
            // parts is the number of pixels summed: 4 for a full block, 2 at an odd right edge or
            // on an unpaired last row, and 1 when both apply. Four opaque pixels give alpha 1020
            // and a keep of 0.
            const int parts = rows * (both ? 2 : 1);
            u[x / 2] = under(u[x / 2], blueDifferenceOf(r, g, b), a, kChromaOffset, parts);
            v[x / 2] = under(v[x / 2], redDifferenceOf(r, g, b), a, kChromaOffset, parts);
        }
    }
    return box.isEmpty() ? CoveredBox{} : box;
}

// Converts every pixel of the row band with no coverage test, overwriting all three planes in
// those rows.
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
        // The chroma of row pair y goes to chroma row y / 2. An unpaired last row is used twice,
        // as both top and bottom.
        chromaRow(top, bottom, width, out.u + static_cast<std::ptrdiff_t>(y / 2) * out.uStride,
                  out.v + static_cast<std::ptrdiff_t>(y / 2) * out.vStride);
    }
}

}  // namespace rendivo

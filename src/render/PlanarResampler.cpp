#include "render/PlanarResampler.h"

#include "platform/Yuv420Frame.h"
#include "render/FrameRenderer.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace rendivo {

namespace {

constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
// Filtered across, a row keeps 8 fraction bits: 255 << 8 still fits 16 bits,
// and a vertical sum of it times 14-bit weights fits 31.
constexpr int kAcrossShift = kWeightBits - 8;
constexpr int kDownShift = kWeightBits + 8;

// The output pixels of an axis whose centres lie in [from, to), clipped to
// [0, size); empty for anything not finite.
PlanarResampler::Span centresInside(double from, double to, int size) {
    if (!std::isfinite(from) || !std::isfinite(to) || !(to > from))
        return {};
    const auto clipped = [size](double edge) {
        return static_cast<int>(std::clamp(std::ceil(edge - 0.5), 0.0, double(size)));
    };
    return {clipped(from), clipped(to)};
}

// The chroma samples whose block holds any pixel of the luma span.
PlanarResampler::Span chromaOf(PlanarResampler::Span luma) {
    if (luma.end <= luma.begin)
        return {};
    return {luma.begin / 2, (luma.end + 1) / 2};
}

// How many of the (one or two) pixels of chroma block `index` lie inside the
// luma span, and how many there are.
struct Share {
    int inside = 0;
    int all = 0;
};
Share shareOf(int index, PlanarResampler::Span luma, int lumaSize) {
    const int from = 2 * index, to = std::min(2 * index + 2, lumaSize);
    return {std::max(0, std::min(to, luma.end) - std::max(from, luma.begin)), to - from};
}

std::uint8_t mixed(std::uint8_t value, std::uint8_t background, int inside, int all) {
    return static_cast<std::uint8_t>((inside * value + (all - inside) * background + all / 2) / all);
}

// Gives chroma blocks at the rim of the placement their share of background.
void mixRim(std::uint8_t* plane, int stride, PlanarResampler::Span columns, PlanarResampler::Span rows,
            PlanarResampler::Span lumaColumns, PlanarResampler::Span lumaRows, int width, int height,
            std::uint8_t background) {
    for (int j = rows.begin; j < rows.end; ++j) {
        const Share down = shareOf(j, lumaRows, height);
        std::uint8_t* line = plane + static_cast<std::ptrdiff_t>(j) * stride;
        const auto mix = [&](int i) {
            const Share across = shareOf(i, lumaColumns, width);
            const int inside = down.inside * across.inside, all = down.all * across.all;
            if (inside < all)
                line[i] = mixed(line[i], background, inside, all);
        };
        if (down.inside < down.all) {
            for (int i = columns.begin; i < columns.end; ++i)
                mix(i);
        } else {
            mix(columns.begin);
            if (columns.end - 1 > columns.begin)
                mix(columns.end - 1);
        }
    }
}

// The row loops are built for AVX2 as well as for the baseline; the loader
// picks the one the processor runs. Fixed tap counts let the compiler
// unroll and vectorise them.
#define RENDIVO_RESAMPLE_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))

template <int Taps>
[[gnu::always_inline]] inline void filterAcrossWith(const std::uint8_t* __restrict in, const int* __restrict starts,
                                                    const std::int16_t* __restrict weights, int taps,
                                                    std::uint16_t* __restrict to, int width) {
    const int n = Taps > 0 ? Taps : taps;
    for (int i = 0; i < width; ++i) {
        const std::uint8_t* from = in + starts[i];
        const std::int16_t* w = weights + static_cast<std::ptrdiff_t>(i) * n;
        int sum = 1 << (kAcrossShift - 1);
        for (int t = 0; t < n; ++t)
            sum += from[t] * w[t];
        to[i] = static_cast<std::uint16_t>(sum >> kAcrossShift);
    }
}

// One source row filtered across into `width` values with 8 fraction bits,
// from output `from` on.
RENDIVO_RESAMPLE_HOT void filterAcross(const std::uint8_t* in, const int* starts, const std::int16_t* weights, int taps,
                                       std::uint16_t* to, int from, int width) {
    starts += from;
    weights += static_cast<std::ptrdiff_t>(from) * taps;
    to += from;
    width -= from;
    switch (taps) {
    case 1: return filterAcrossWith<1>(in, starts, weights, taps, to, width);
    case 2: return filterAcrossWith<2>(in, starts, weights, taps, to, width);
    case 3: return filterAcrossWith<3>(in, starts, weights, taps, to, width);
    case 4: return filterAcrossWith<4>(in, starts, weights, taps, to, width);
    default: return filterAcrossWith<0>(in, starts, weights, taps, to, width);
    }
}

const bool kHasAvx2 = [] {
    __builtin_cpu_init();  // a static's initialiser may run before the library's own
    return __builtin_cpu_supports("avx2") != 0;
}();

// Two taps, eight outputs at a time, where the eight read at most 16
// neighbouring bytes (always so when enlarging or shrinking only a little):
// the 16 bytes are loaded once and a byte shuffle puts each output's two
// pixels, widened to 16 bits, beside its two weights for one multiply-add.
// The processor gathers bytes far slower than it shuffles them.
//
// The shuffle of outputs [8g, 8g + 8) is kPairShuffleBytes bytes: one
// 128-bit lane per four outputs, four bytes per output (pixel, zero,
// pixel + 1, zero), the pixels counted from the group's first start.
constexpr int kPairShuffleBytes = 32;

// Fills `shuffles` for the filter's whole groups of eight; false when a
// group reads more than 16 bytes.
bool buildPairShuffles(const std::vector<int>& starts, std::vector<std::uint8_t>& shuffles) {
    const std::size_t groups = starts.size() / 8;
    shuffles.resize(groups * kPairShuffleBytes);
    for (std::size_t g = 0; g < groups; ++g) {
        const int base = starts[8 * g];
        for (int k = 0; k < 8; ++k) {
            const int offset = starts[8 * g + static_cast<std::size_t>(k)] - base;
            if (offset < 0 || offset + 1 > 15)
                return false;
            std::uint8_t* at = shuffles.data() + g * kPairShuffleBytes + (k / 4) * 16 + (k % 4) * 4;
            at[0] = static_cast<std::uint8_t>(offset);
            at[1] = 0x80;  // a zero byte
            at[2] = static_cast<std::uint8_t>(offset + 1);
            at[3] = 0x80;
        }
    }
    return true;
}

// Returns how many outputs it filtered: whole groups, until one would read
// past the row's `rowBytes`.
[[gnu::target("avx2")]] int filterAcrossPairsAvx2(const std::uint8_t* in, int rowBytes, const int* starts,
                                                  const std::int16_t* weights, const std::uint8_t* shuffles,
                                                  std::uint16_t* to, int width) {
    const __m256i round = _mm256_set1_epi32(1 << (kAcrossShift - 1));
    int i = 0;
    for (; i + 8 <= width && starts[i] + 16 <= rowBytes; i += 8) {
        const __m256i bytes =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + starts[i])));
        const __m256i shuffle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles + i / 8 * kPairShuffleBytes));
        const __m256i pairs = _mm256_shuffle_epi8(bytes, shuffle);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 2 * i));
        const __m256i sums = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, w), round), kAcrossShift);
        // Lane 0 holds outputs 0-3, lane 1 outputs 4-7: packed and put side by side.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(sums, sums), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm256_castsi256_si128(packed));
    }
    return i;
}

template <int Taps>
[[gnu::always_inline]] inline void filterDownWith(const std::uint16_t* const* rows, const std::int16_t* weights,
                                                  std::uint8_t* __restrict out, int width) {
    const std::uint16_t* __restrict r[Taps];
    int w[Taps];
    for (int t = 0; t < Taps; ++t) {
        r[t] = rows[t];
        w[t] = weights[t];
    }
    for (int i = 0; i < width; ++i) {
        std::int32_t sum = 1 << (kDownShift - 1);
        for (int t = 0; t < Taps; ++t)
            sum += r[t][i] * w[t];
        out[i] = static_cast<std::uint8_t>(sum >> kDownShift);
    }
}

// One output row: the weighted sum of `count` rows filtered across, rounded
// to 8 bits. `sums` is room for a row of running sums when there are many.
RENDIVO_RESAMPLE_HOT void filterDown(const std::uint16_t* const* rows, const std::int16_t* weights, int count,
                                     std::int32_t* __restrict sums, std::uint8_t* __restrict out, int width) {
    switch (count) {
    case 1: return filterDownWith<1>(rows, weights, out, width);
    case 2: return filterDownWith<2>(rows, weights, out, width);
    case 3: return filterDownWith<3>(rows, weights, out, width);
    case 4: return filterDownWith<4>(rows, weights, out, width);
    default: break;
    }
    std::fill_n(sums, width, 1 << (kDownShift - 1));
    for (int t = 0; t < count; ++t) {
        const std::uint16_t* __restrict from = rows[t];
        const int weight = weights[t];
        for (int i = 0; i < width; ++i)
            sums[i] += from[i] * weight;
    }
    for (int i = 0; i < width; ++i)
        out[i] = static_cast<std::uint8_t>(sums[i] >> kDownShift);
}

}  // namespace

void PlanarResampler::build(Filter& filter, AxisMap map, Span span) {
    const int n = map.sourceSize;
    const bool area = map.scale < FrameRenderer::kHighQualityShrinkBelow;
    // An output pixel covers 1 / scale source pixels, which may straddle one more.
    const double reach = area ? std::ceil(1 / map.scale) + 1 : 2;
    const int taps = static_cast<int>(std::clamp(reach, 1.0, double(n)));
    const int count = std::max(0, span.end - span.begin);
    filter.taps = taps;
    filter.first.resize(static_cast<std::size_t>(count));
    filter.weights.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(taps), 0);
    std::vector<double> share(static_cast<std::size_t>(taps));
    for (int k = 0; k < count; ++k) {
        const double o = span.begin + k;
        // The source pixels and their shares, before the window is placed.
        int lo = 0;
        std::fill(share.begin(), share.end(), 0.0);
        const auto nearest = [&](double at) {
            lo = static_cast<int>(std::clamp(std::floor(at), 0.0, double(n - 1)));
            share[0] = 1;
        };
        if (area) {
            const double a = std::clamp((o - map.offset) / map.scale, 0.0, double(n));
            const double b = std::clamp((o + 1 - map.offset) / map.scale, 0.0, double(n));
            if (b > a) {
                lo = static_cast<int>(std::floor(a));
                for (int t = 0; t < taps && lo + t < n; ++t)
                    share[static_cast<std::size_t>(t)] = std::max(0.0, std::min(b, lo + t + 1.0) - std::max(a, double(lo + t)));
            } else {
                nearest((o + 0.5 - map.offset) / map.scale);
            }
        } else {
            const double centre = (o + 0.5 - map.offset) / map.scale - 0.5;
            const double i0 = std::floor(centre);
            if (i0 < 0 || i0 + 1 > n - 1 || taps < 2) {
                // Beyond the first or last centre the edge pixel repeats.
                nearest(std::clamp(centre + 0.5, 0.0, double(n - 1)));
            } else {
                lo = static_cast<int>(i0);
                share[0] = 1 - (centre - i0);
                share[1] = centre - i0;
            }
        }
        // The window of `taps` pixels, kept inside the picture.
        const int start = std::clamp(lo, 0, n - taps);
        filter.first[static_cast<std::size_t>(k)] = start;
        std::int16_t* weights = filter.weights.data() + static_cast<std::ptrdiff_t>(k) * taps;
        double total = 0;
        for (double s : share)
            total += s;
        int sum = 0, largest = 0;
        for (int t = 0; t < taps; ++t) {
            const int at = lo - start + t;
            if (at < 0 || at >= taps)
                continue;
            const int w = static_cast<int>(std::lround(share[static_cast<std::size_t>(t)] / total * kOne));
            weights[at] = static_cast<std::int16_t>(w);
            sum += w;
            if (w > weights[largest])
                largest = at;
        }
        // Rounding may leave the sum a step off one: the largest weight takes it.
        weights[largest] = static_cast<std::int16_t>(weights[largest] + kOne - sum);
    }
}

void PlanarResampler::drawPlane(const std::uint8_t* source, int sourceStride, std::uint8_t* out, int outStride,
                                int outWidth, int outHeight, AxisMap x, Span columns, AxisMap y, Span rows,
                                std::uint8_t background) {
    const auto line = [&](int row) { return out + static_cast<std::ptrdiff_t>(row) * outStride; };
    const bool empty = columns.end <= columns.begin || rows.end <= rows.begin;
    if (empty) {
        for (int row = 0; row < outHeight; ++row)
            std::fill_n(line(row), outWidth, background);
        return;
    }
    build(m_columns, x, columns);
    build(m_rows, y, rows);
    const int width = columns.end - columns.begin;
    const int down = m_rows.taps;
    const bool pairs = m_columns.taps == 2 && kHasAvx2 && buildPairShuffles(m_columns.first, m_pairShuffles);
    // The last `down` source rows filtered across, each in slot row % down.
    m_filteredRows.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(down));
    m_sums.resize(static_cast<std::size_t>(width));
    int filteredUntil = m_rows.first.front();

    for (int row = 0; row < rows.begin; ++row)
        std::fill_n(line(row), outWidth, background);
    for (int row = rows.begin; row < rows.end; ++row) {
        const int first = m_rows.first[static_cast<std::size_t>(row - rows.begin)];
        for (filteredUntil = std::max(filteredUntil, first); filteredUntil < first + down; ++filteredUntil) {
            const std::uint8_t* in = source + static_cast<std::ptrdiff_t>(filteredUntil) * sourceStride;
            std::uint16_t* to = m_filteredRows.data() + static_cast<std::ptrdiff_t>(filteredUntil % down) * width;
            const int done = pairs ? filterAcrossPairsAvx2(in, x.sourceSize, m_columns.first.data(),
                                                           m_columns.weights.data(), m_pairShuffles.data(), to, width)
                                   : 0;
            if (done < width)
                filterAcross(in, m_columns.first.data(), m_columns.weights.data(), m_columns.taps, to, done, width);
        }
        // Only the rows that weigh anything are summed.
        const std::int16_t* w = m_rows.weights.data() + static_cast<std::ptrdiff_t>(row - rows.begin) * down;
        m_takenRows.clear();
        m_takenWeights.clear();
        for (int t = 0; t < down; ++t) {
            if (w[t] == 0)
                continue;
            m_takenRows.push_back(m_filteredRows.data() + static_cast<std::ptrdiff_t>((first + t) % down) * width);
            m_takenWeights.push_back(w[t]);
        }
        std::uint8_t* to = line(row);
        std::fill_n(to, columns.begin, background);
        filterDown(m_takenRows.data(), m_takenWeights.data(), static_cast<int>(m_takenRows.size()), m_sums.data(),
                   to + columns.begin, width);
        std::fill(to + columns.end, to + outWidth, background);
    }
    for (int row = rows.end; row < outHeight; ++row)
        std::fill_n(line(row), outWidth, background);
}

void PlanarResampler::draw(const Yuv420Frame& source, const QRectF& placement, const Yuv420Frame& target,
                           Bt709Value background) {
    if (!source.isValid() || !target.isValid())
        return;
    const Span lumaColumns = centresInside(placement.left(), placement.right(), target.width);
    const Span lumaRows = centresInside(placement.top(), placement.bottom(), target.height);
    const AxisMap lumaX{placement.left(), placement.width() / source.width, source.width};
    const AxisMap lumaY{placement.top(), placement.height() / source.height, source.height};
    const PlanarPicture& from = source.planes;
    const PlanarPicture& to = target.planes;
    drawPlane(from.y, from.yStride, to.y, to.yStride, target.width, target.height, lumaX, lumaColumns, lumaY,
              lumaRows, background.y);

    // The chroma plane is a picture of half the size with the same scale.
    const Span chromaColumns = chromaOf(lumaColumns), chromaRows = chromaOf(lumaRows);
    const AxisMap chromaX{lumaX.offset / 2, lumaX.scale, source.chromaWidth()};
    const AxisMap chromaY{lumaY.offset / 2, lumaY.scale, source.chromaHeight()};
    for (const auto& [in, inStride, out, outStride, value] :
         {std::tuple{from.u, from.uStride, to.u, to.uStride, background.u},
          std::tuple{from.v, from.vStride, to.v, to.vStride, background.v}}) {
        drawPlane(in, inStride, out, outStride, target.chromaWidth(), target.chromaHeight(), chromaX, chromaColumns,
                  chromaY, chromaRows, value);
        mixRim(out, outStride, chromaColumns, chromaRows, lumaColumns, lumaRows, target.width, target.height, value);
    }
}

}  // namespace rendivo

#include "render/PlanarResampler.h"

#include "platform/Yuv420Frame.h"
#include "render/FrameRenderer.h"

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
    const int across = m_columns.taps, down = m_rows.taps;
    // The last `down` source rows filtered across, each in slot row % down.
    m_filteredRows.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(down));
    std::vector<std::int32_t>& sums = m_sums;
    sums.resize(static_cast<std::size_t>(width));
    int filteredUntil = m_rows.first.front();

    for (int row = 0; row < rows.begin; ++row)
        std::fill_n(line(row), outWidth, background);
    for (int row = rows.begin; row < rows.end; ++row) {
        const int first = m_rows.first[static_cast<std::size_t>(row - rows.begin)];
        for (filteredUntil = std::max(filteredUntil, first); filteredUntil < first + down; ++filteredUntil) {
            const std::uint8_t* in = source + static_cast<std::ptrdiff_t>(filteredUntil) * sourceStride;
            std::uint16_t* to = m_filteredRows.data() + static_cast<std::ptrdiff_t>(filteredUntil % down) * width;
            const int* starts = m_columns.first.data();
            const std::int16_t* weights = m_columns.weights.data();
            for (int i = 0; i < width; ++i) {
                const std::uint8_t* from = in + starts[i];
                const std::int16_t* w = weights + static_cast<std::ptrdiff_t>(i) * across;
                int sum = 0;
                for (int t = 0; t < across; ++t)
                    sum += from[t] * w[t];
                to[i] = static_cast<std::uint16_t>((sum + (1 << (kAcrossShift - 1))) >> kAcrossShift);
            }
        }
        std::fill(sums.begin(), sums.end(), 1 << (kDownShift - 1));
        const std::int16_t* w = m_rows.weights.data() + static_cast<std::ptrdiff_t>(row - rows.begin) * down;
        for (int t = 0; t < down; ++t) {
            const std::uint16_t* from = m_filteredRows.data() + static_cast<std::ptrdiff_t>((first + t) % down) * width;
            const int weight = w[t];
            if (weight == 0)
                continue;
            std::int32_t* __restrict s = sums.data();
            for (int i = 0; i < width; ++i)
                s[i] += from[i] * weight;
        }
        std::uint8_t* to = line(row);
        std::fill_n(to, columns.begin, background);
        for (int i = 0; i < width; ++i)
            to[columns.begin + i] = static_cast<std::uint8_t>(sums[static_cast<std::size_t>(i)] >> kDownShift);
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

#pragma once

// Draws a 4:2:0 picture scaled onto a rectangle of another, in the
// encoder's format: what a zoomed or scaled export frame is made of without
// a trip through BGRA. The rectangle may start and end between pixels (a
// zoom moves in fractions of a pixel, which libswscale cannot crop at).
//
// Separable filters in fixed point: an area average of every source pixel an
// output pixel covers when shrinking below FrameRenderer's smooth-shrink
// factor (kHighQualityShrinkBelow), bilinear otherwise, as the BGRA path
// draws. Chroma samples sit at
// the centre of their 2 × 2 luma block, as bgraToBt709Planar makes them, so
// the chroma plane is resampled with the luma's mapping halved.
//
// One resampler per renderer, used from one thread at a time; between frames
// it keeps only its working rows, so frames come out the same in any order.

#include "platform/Bt709Conversion.h"

#include <QRectF>

#include <cstdint>
#include <vector>

namespace rendivo {

struct Yuv420Frame;

class PlanarResampler {
public:
    // Fills all of `target`: a pixel whose centre lies inside `placement`
    // (target pixels, top-left origin) shows `source` stretched over it,
    // every other pixel `background`. A chroma block only partly inside
    // mixes the two by the share of its pixels inside, as the mean colour of
    // the block would. Does nothing for an invalid picture or a placement
    // that is empty or not finite.
    void draw(const Yuv420Frame& source, const QRectF& placement, const Yuv420Frame& target,
              Bt709Value background);

    // The affine map of one axis: source coordinate = (output coordinate -
    // offset) / scale, both continuous (pixel i spans [i, i + 1)).
    struct AxisMap {
        double offset = 0;
        double scale = 1;
        int sourceSize = 0;
    };
    // One plane: rows and columns [begin, end) of the output get the
    // resampled source, all others `background`.
    struct Span {
        int begin = 0;
        int end = 0;
    };
    void drawPlane(const std::uint8_t* source, int sourceStride, std::uint8_t* out, int outStride, int outWidth,
                   int outHeight, AxisMap x, Span columns, AxisMap y, Span rows, std::uint8_t background);

private:
    // Per output pixel of one axis: the first source pixel and `taps`
    // weights in 14-bit fixed point that sum to one.
    struct Filter {
        int taps = 0;
        std::vector<int> first;
        std::vector<std::int16_t> weights;
    };
    static void build(Filter& filter, AxisMap map, Span span);

    Filter m_columns;
    Filter m_rows;
    std::vector<std::uint16_t> m_filteredRows;  // source rows filtered across, 8 fraction bits
    std::vector<std::int32_t> m_sums;           // one output row, summed down
    std::vector<const std::uint16_t*> m_takenRows;  // the filtered rows one output row weighs
    std::vector<std::int16_t> m_takenWeights;
    std::vector<std::uint8_t> m_pairShuffles;  // for two-tap rows, see filterAcrossPairsAvx2
};

}  // namespace rendivo

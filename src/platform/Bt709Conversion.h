#pragma once

// BGRA (alpha ignored) to planar 4:2:0 in BT.709 limited range, for the
// export encoder. Chroma is the mean of each 2 × 2 block; an odd last row or
// column counts its own pixels only. Integer arithmetic in fixed point,
// written so that the compiler vectorises the inner loops: libswscale's
// general path costs several times more for the same unscaled conversion.

#include <cstdint>

namespace rendivo {

struct PlanarPicture {
    std::uint8_t* y = nullptr;
    std::uint8_t* u = nullptr;
    std::uint8_t* v = nullptr;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
};

// Converts rows [firstRow, endRow) of a `width` × `height` picture; both
// bounds even (or endRow == height), so that slices can run on their own
// threads without sharing a chroma row.
void bgraToBt709Planar(const std::uint8_t* bgra, int stride, int width, int height, const PlanarPicture& out,
                       int firstRow = 0, int endRow = -1);

// The planar values of one opaque colour, as bgraToBt709Planar gives them
// for a flat area of it.
struct Bt709Value {
    std::uint8_t y = 16;
    std::uint8_t u = 128;
    std::uint8_t v = 128;
};
Bt709Value bt709Of(int red, int green, int blue);

// Fills the pixels [left, right) × [top, bottom) of a 4:2:0 picture with
// one value; the bounds are even, or the picture's own edges.
void fillBt709Planar(const PlanarPicture& picture, int left, int top, int right, int bottom, Bt709Value value);

// Composites a premultiplied BGRA picture of the same `width` × `height`
// over a 4:2:0 picture as source-over would on its BGRA original, then
// converted: per pixel for luma, per 2 × 2 block (mean colour and mean
// coverage) for chroma. Only rows [firstRow, endRow) and, in each, only the
// span between the first and last pixel with any coverage are touched;
// `firstRow` even. Returns the bounding box of the covered pixels as
// left, top, right, bottom (right ≤ left when nothing was covered).
struct CoveredBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool isEmpty() const { return right <= left || bottom <= top; }
};
CoveredBox blendPremultipliedOverBt709(const std::uint8_t* bgra, int stride, int width, int height,
                                       const PlanarPicture& picture, int firstRow = 0, int endRow = -1);

}  // namespace rendivo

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

}  // namespace rendivo

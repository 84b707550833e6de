#pragma once

// A picture in planar 4:2:0 (BT.709, limited range), the encoder's own
// format: what an export frame is composed in when nothing on it needs the
// BGRA path, so that no full-frame colour conversion is spent on it. Copies
// share the pixel memory, which `storage` keeps alive.

#include "platform/Bt709Conversion.h"

#include <memory>

namespace rendivo {

struct Yuv420Frame {
    int width = 0;
    int height = 0;
    PlanarPicture planes;
    std::shared_ptr<void> storage;

    bool isValid() const { return width > 0 && height > 0 && planes.y && planes.u && planes.v && storage; }
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }

    // One block of memory for the three planes, strides rounded up to 64
    // bytes, not cleared. Throws std::bad_alloc, or std::invalid_argument for
    // a size outside 1…16384.
    static Yuv420Frame allocate(int width, int height);
};

}  // namespace rendivo

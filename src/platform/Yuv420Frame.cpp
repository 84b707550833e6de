#include "platform/Yuv420Frame.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace rendivo {

Yuv420Frame Yuv420Frame::allocate(int width, int height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument("frame size out of range");
    Yuv420Frame frame;
    frame.width = width;
    frame.height = height;
    const auto aligned = [](std::size_t bytes) { return (bytes + 63) / 64 * 64; };
    const std::size_t yStride = aligned(static_cast<std::size_t>(width));
    const std::size_t cStride = aligned(static_cast<std::size_t>(frame.chromaWidth()));
    const std::size_t ySize = yStride * static_cast<std::size_t>(height);
    const std::size_t cSize = cStride * static_cast<std::size_t>(frame.chromaHeight());
    // The encoder may read up to 64 bytes past a row's last pixel (its SIMD
    // loads): one spare stride at the end keeps that inside the block.
    void* memory = std::aligned_alloc(64, ySize + 2 * cSize + cStride);
    if (!memory)
        throw std::bad_alloc();
    frame.storage = std::shared_ptr<void>(memory, [](void* p) { std::free(p); });
    auto* base = static_cast<std::uint8_t*>(memory);
    frame.planes = PlanarPicture{base,
                                 base + ySize,
                                 base + ySize + cSize,
                                 static_cast<int>(yStride),
                                 static_cast<int>(cStride),
                                 static_cast<int>(cStride)};
    return frame;
}

}  // namespace rendivo

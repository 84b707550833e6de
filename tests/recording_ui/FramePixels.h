#pragma once

// The pixels of a captured screen frame, for the tests that look at what a
// window shows: the colour painted below the window under test, and the
// colour of one pixel of a BGRA frame.

#include "platform/MediaSample.h"

#include <cstddef>
#include <cstdint>

namespace rendivo::test {

inline constexpr uint32_t kBelowColour = 0x3366cc;

inline uint32_t rgbAt(const VideoFrame& frame, int x, int y) {
    const uint8_t* p = frame.planes[0].data + std::ptrdiff_t(y) * frame.planes[0].stride + x * 4;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

}  // namespace rendivo::test

#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace rendivo {

// The icons a window offers in its _NET_WM_ICON property: a list of
// pictures, each its width, its height and then width × height pixels in
// rows, one 32-bit 0xAARRGGBB value (not premultiplied) per pixel. A window
// is another program's and may write anything there, so reading stops at
// the first entry that is not a complete picture of a sensible size.
class NetWmIcon {
public:
    // The largest side of a picture taken from the list.
    static constexpr std::uint32_t kMaxSide = 1024;
    // The most 32-bit values read from one window's property (1 MiB): enough
    // for the usual sizes up to 256 × 256, and a bound on what a hostile
    // client can make us hold.
    static constexpr std::uint32_t kMaxValues = 1u << 18;

    // The picture of `values` whose larger side is nearest `side` (the
    // larger of two equally near), or a null image when the list holds no
    // complete picture before its first malformed entry.
    static QImage nearest(const std::uint32_t* values, std::size_t count, int side);
};

}  // namespace rendivo

#pragma once

// The "blurred" letterbox: the screen picture, its edges repeated without
// end, blurred, darkened and desaturated, drawn behind the screen where the
// screen does not cover the output. Qt has no public image blur, so the
// screen is first averaged down until the blur's sigma is a few pixels,
// blurred there and scaled up smoothly while it is written out.
//
// Owned by one FrameRenderer and used on its thread only. Every buffer is
// kept between frames: once a frame of a given screen and output size has
// been drawn, further frames of those sizes allocate nothing.

#include "render/GaussianBlur.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace rendivo {

class LetterboxBlur {
public:
    // Where the centre of output pixel (x, y) falls on the screen, in
    // screen pixels: (ax · (x + 0.5) + bx, ay · (y + 0.5) + by).
    struct Mapping {
        double ax = 1;
        double bx = 0;
        double ay = 1;
        double by = 0;
    };

    // Paints every pixel of `destination` outside `covered` opaquely with
    // the background. `screen` and `destination` hold 32-bit 0xAARRGGBB
    // pixels (RGB32 or ARGB32, premultiplied or not); `sigma` is in screen
    // pixels.
    void fill(const QImage& screen, double sigma, const Mapping& mapping, QImage& destination, const QRect& covered);

    // How often any of the kept buffers had to grow.
    int allocationCount() const { return m_allocations + m_blur.allocationCount(); }

private:
    struct Tap {
        int first = 0;
        int second = 0;
        float weight = 0;  // of `second`
    };

    void shrink(const QImage& screen);
    void adjustColours();
    void buildTaps(std::vector<Tap>& taps, int count, double a, double b, double screenSize, int smallSize);

    template <typename T>
    void reserve(std::vector<T>& buffer, size_t size);

    GaussianBlur m_blur;
    std::vector<float> m_small;  // RGBA floats, 0…255
    int m_smallWidth = 0;
    int m_smallHeight = 0;
    std::vector<int> m_columnBlock;  // small column of each screen column
    std::vector<int> m_blockWidth;   // screen columns of each small column
    std::vector<float> m_rowSum;
    std::vector<Tap> m_columnTaps;
    std::vector<Tap> m_rowTaps;
    int m_allocations = 0;
};

}  // namespace rendivo

#pragma once

#include <QImage>
#include <QSize>

namespace rendivo {

// Format conversion and smooth shrinking of images for background threads,
// done wholly on the calling thread.
//
// Qt's own conversion and smooth scaling of a large image split the work
// over the toolkit's shared GUI thread pool and wait for the pieces. The
// window's painting uses that pool too (the raster engine splits large fills
// over it and waits), so background work there delays a frame; and a thread
// of lowered priority that hands work to the pool makes the pool's new
// threads at its own priority, for good, so that later paints wait behind a
// thread the scheduler serves last. Here a conversion goes in bands of rows
// too small for Qt to split, and shrinking is our own area average.
//
// Stateless; every function may run on any thread.
class ImageScaling {
public:
    ImageScaling() = delete;

    // The largest number of pixels Qt converts on the calling thread.
    static constexpr qsizetype kUnsplitPixels = 65'535;

    // `image` as Format_ARGB32_Premultiplied, or Format_RGB32 when it has no
    // alpha channel; an image already in one of those is returned as it is.
    // A null image gives a null image.
    static QImage toThirtyTwoBit(const QImage& image);

    // `image` resampled to `size` by area averaging: every target pixel is
    // the mean of the source area it covers, each source pixel weighted by
    // the part of it inside (a source pixel larger than a target pixel, when
    // enlarging, gives its colour). Premultiplied when the image has alpha,
    // RGB32 otherwise. A null image or an empty size gives a null image.
    static QImage scaled(const QImage& image, QSize size);
};

}  // namespace rendivo

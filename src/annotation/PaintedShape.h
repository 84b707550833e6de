#pragma once

#include <QRegion>

class QImage;

namespace rendivo {

enum class ShapeEdge {
    // Grown by one pixel on every side (antialiased edges may round to
    // nothing): for a translucent window, where the extra pixels are clear.
    grown,
    // The painted pixels alone: for a window without a compositing manager,
    // where a pixel inside the shape shows whatever it holds.
    exact,
};

// The pixels of `image` whose alpha is above 0, in the image's pixels;
// empty when nothing is painted. Neighbouring rows with the same runs share
// one band, so that a window shape made of it stays small.
QRegion paintedShape(const QImage& image, ShapeEdge edge = ShapeEdge::grown);

// Makes a premultiplied ARGB picture fit for a window that shows its pixels
// without blending them (no compositing manager: translucent pixels would
// show darkened, as if over black): a pixel at least half covered becomes
// opaque in its own colour, any other clear.
void flattenForOpaqueWindow(QImage& image);

}  // namespace rendivo

#pragma once

#include <QRegion>

class QImage;

namespace rendivo {

// The pixels of `image` whose alpha is above 0, grown by one pixel on every
// side (antialiased edges may round to nothing), in the image's pixels;
// empty when nothing is painted. Neighbouring rows with the same runs share
// one band, so that a window shape made of it stays small.
QRegion paintedShape(const QImage& image);

}  // namespace rendivo

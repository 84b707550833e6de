#pragma once

// Frames and sprites are laid out with the origin at the bottom left and y
// pointing up; QImage rows run from the top. Every layer goes through these
// so that the flip happens in one place.

#include <QPointF>
#include <QRectF>

namespace rendivo {

// A point of a picture `height` pixels high, as QImage coordinates.
inline QPointF imagePoint(QPointF bottomLeft, double height) {
    return QPointF(bottomLeft.x(), height - bottomLeft.y());
}

// A rectangle given by its lower-left corner and size, as QImage coordinates.
inline QRectF imageRect(const QRectF& bottomLeft, double height) {
    return QRectF(bottomLeft.x(), height - bottomLeft.y() - bottomLeft.height(), bottomLeft.width(),
                  bottomLeft.height());
}

// A displacement (dy > 0 moves up), as QImage coordinates.
inline QPointF imageOffset(QPointF bottomLeft) {
    return QPointF(bottomLeft.x(), -bottomLeft.y());
}

}  // namespace rendivo

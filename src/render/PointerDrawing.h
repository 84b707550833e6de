#pragma once

// The presenter's pointer, drawn alike over exported frames and on the
// whiteboard: a dot, a laser with a fading trail, or a spotlight that dims
// everything outside a circle. Keeps no state; any thread may draw.

#include "model/AnnotationEnumerations.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace rendivo {

// Draws the pointer of `size` (the dot's diameter, the laser glow's radius;
// the spotlight's radius is 3.2 × `size`) at `centre`, in the painter's
// current coordinates. `trail` (oldest first) is drawn by the laser only;
// the spotlight dims the rectangle (0, 0, `area`). The painter's state is
// the same afterwards. Returns a rectangle holding everything it painted.
QRectF drawPointer(QPainter& painter, PointerStyle style, QPointF centre, const std::vector<QPointF>& trail,
                   double size, QSizeF area);

}  // namespace rendivo

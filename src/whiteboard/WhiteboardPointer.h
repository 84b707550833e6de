#pragma once

#include "model/AnnotationEnumerations.h"
#include "model/WhiteboardGeometry.h"

#include <QPointF>

#include <algorithm>
#include <vector>

namespace rendivo {

// The presenter's pointer on the board, in canvas units. Only the laser
// draws the trail.
struct WhiteboardPointer {
    QPointF point;
    std::vector<QPointF> trail;  // recent positions, oldest first
    PointerStyle style = PointerStyle::laser;

    // Exact, as doubles: the point, every trail point in order, the style.
    bool operator==(const WhiteboardPointer& other) const {
        return exactlyEqual(point, other.point) && style == other.style && trail.size() == other.trail.size()
            && std::equal(trail.begin(), trail.end(), other.trail.begin(), exactlyEqual);
    }
};

}  // namespace rendivo

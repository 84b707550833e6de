#pragma once

#include "model/WhiteboardColor.h"
#include "model/WhiteboardGeometry.h"

#include <QJsonValue>
#include <QUuid>

#include <vector>

namespace rendivo {

// A freehand stroke on the whiteboard: pen positions in drawing order, in
// canvas units.
struct WhiteboardStroke {
    QUuid id;
    std::vector<QPointF> points;
    WhiteboardColor color;
    double width = 0;  // canvas units

    // Whether the pen of `radius` at `point` touches the line: within
    // radius + width / 2 of its only point or of one of its segments. A
    // stroke without points is never hit.
    bool isHit(const QPointF& point, double radius) const;

    // Numbers compare exactly as doubles (NaN is unequal to everything).
    bool operator==(const WhiteboardStroke& other) const;

    // Strict: every member required, no defaults, no range checks.
    static WhiteboardStroke fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

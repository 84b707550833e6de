#pragma once

#include "model/WhiteboardColor.h"
#include "model/WhiteboardGeometry.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

namespace rendivo {

// A freehand stroke on the whiteboard: pen positions in drawing order, in
// canvas units. The points are implicitly shared: the whiteboard keeps a
// hundred undo copies of a board and hands the recorder a copy on every
// change, and none of them may copy a stroke's points.
struct WhiteboardStroke {
    QUuid id;
    QList<QPointF> points;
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

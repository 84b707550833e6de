#pragma once

#include "model/WhiteboardColor.h"
#include "model/WhiteboardGeometry.h"

#include <QJsonValue>
#include <QUuid>

namespace rendivo {

// An arrow on the whiteboard from its tail `start` to its tip `end`.
struct WhiteboardArrow {
    QUuid id;
    QPointF start;
    QPointF end;
    WhiteboardColor color;
    double width = 0;  // canvas units

    // Numbers compare exactly as doubles (NaN is unequal to everything).
    bool operator==(const WhiteboardArrow& other) const;

    // Strict: every member required, no defaults, no range checks.
    static WhiteboardArrow fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

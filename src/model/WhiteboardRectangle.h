#pragma once

#include "model/WhiteboardColor.h"
#include "model/WhiteboardGeometry.h"

#include <QJsonValue>
#include <QUuid>

namespace rendivo {

// An outlined (never filled) rectangle on the whiteboard.
struct WhiteboardRectangle {
    QUuid id;
    QRectF frame;
    WhiteboardColor color;
    double width = 0;  // outline width, canvas units

    // Numbers compare exactly as doubles (NaN is unequal to everything).
    bool operator==(const WhiteboardRectangle& other) const;

    // Strict: every member required, no defaults, no range checks.
    static WhiteboardRectangle fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

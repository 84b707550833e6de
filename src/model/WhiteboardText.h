#pragma once

#include "model/WhiteboardColor.h"
#include "model/WhiteboardGeometry.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace rendivo {

// A text placed on the whiteboard; `origin` is the top-left corner of its
// box. The text may be empty while it is being edited.
struct WhiteboardText {
    QUuid id;
    QString text;
    QPointF origin;
    double fontSize = 0;  // canvas units
    WhiteboardColor color;

    // Numbers compare exactly as doubles (NaN is unequal to everything).
    bool operator==(const WhiteboardText& other) const;

    // Strict: every member required, no defaults, no range checks.
    static WhiteboardText fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

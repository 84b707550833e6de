#pragma once

#include "model/WhiteboardColor.h"
#include "model/WhiteboardGeometry.h"

#include <QJsonValue>
#include <QUrl>
#include <QUuid>

namespace rendivo {

// An image from the asset library placed on the whiteboard, stretched to
// fill `frame`; `aspectRatio` is width / height when it was placed.
struct WhiteboardImage {
    QUuid id;
    QUrl url;  // absolute file URL
    QRectF frame;
    double aspectRatio = 1;

    // Numbers compare exactly as doubles (NaN is unequal to everything).
    bool operator==(const WhiteboardImage& other) const;

    // Strict: every member required, no defaults, no range checks.
    static WhiteboardImage fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

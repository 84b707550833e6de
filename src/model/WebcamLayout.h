#pragma once

// Where the webcam picture sits and how large it is. Scenes set it during a
// take and the events file records it over time.

#include "model/EditEnumerations.h"

#include <QJsonValue>

namespace rendivo {

struct WebcamLayout {
    Corner corner = Corner::bottomRight;
    double size = 0.24;  // relative size of the webcam picture

    bool operator==(const WebcamLayout&) const = default;

    // The value must be an object; "corner" (default bottomRight) and "size"
    // (default 0.24) are each read leniently. Both keys are always written.
    static WebcamLayout fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

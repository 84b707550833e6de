#pragma once

#include "model/WebcamLayout.h"

#include <QJsonValue>

namespace rendivo {

// A change of the webcam picture's corner and size from `t` on. Both keys
// required; the layout itself reads leniently.
struct WebcamLayoutSample {
    double t = 0;
    WebcamLayout layout;

    bool operator==(const WebcamLayoutSample&) const = default;

    static WebcamLayoutSample fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

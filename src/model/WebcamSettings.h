#pragma once

// How the webcam picture is drawn over the output frame.
// Decoding fails only when the value is not an object; every key is then
// lenient (a missing, null, mistyped or unknown value takes its default) and
// nothing is clamped.

#include "model/EditEnumerations.h"

#include <QJsonValue>

namespace rendivo {

struct WebcamSettings {
    bool enabled = true;                       // the webcam picture is drawn
    WebcamShape shape = WebcamShape::circle;   // outline of the picture
    Corner corner = Corner::bottomRight;       // corner of the output frame the picture sits in
    double size = 0.24;                        // size of the picture, a fraction
    double margin = 0.03;                      // distance from the frame edges, a fraction
    bool mirrored = true;                      // drawn mirrored left to right
    bool shadow = true;
    double borderWidth = 0;                    // 0 draws no border

    bool operator==(const WebcamSettings&) const = default;

    static WebcamSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

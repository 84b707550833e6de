#pragma once

// Automatic zoom at the recorded clicks and the zoom of zoom markers.
// Decoding fails only when the value is not an object; every key is then
// lenient (a missing, null, mistyped or unknown value takes its default) and
// nothing is clamped.

#include <QJsonValue>

namespace rendivo {

struct ZoomSettings {
    bool autoZoomEnabled = true;       // zoom markers zoom in any case
    double strength = 1.8;             // factor of automatic zooms and of markers without their own scale
    double holdDuration = 2.4;         // seconds an automatic zoom holds
    double transitionDuration = 0.7;   // seconds of the move into and out of a zoom
    double manualHoldDuration = 3.5;   // seconds a marker without its own hold holds
    double minimumGap = 1.0;           // least seconds between two zooms
    bool dwellEnabled = false;

    bool operator==(const ZoomSettings&) const = default;

    static ZoomSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

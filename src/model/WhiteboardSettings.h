#pragma once

// How the recorded whiteboard panel is composed into the output.
// Decoding fails only when the value is not an object; every key is then
// lenient (a missing, null, mistyped or unknown value takes its default) and
// nothing is clamped.

#include "model/EditEnumerations.h"

#include <QJsonValue>

namespace rendivo {

struct WhiteboardSettings {
    bool enabled = true;
    bool shadow = true;
    bool border = true;
    bool showChrome = false;                            // the panel's window decoration is drawn
    WhiteboardLayout layout = WhiteboardLayout::fill;
    double fillFraction = 0.94;                         // share of the frame the panel fills
    bool dimBackground = true;                          // the screen behind the panel is dimmed

    bool operator==(const WhiteboardSettings&) const = default;

    static WhiteboardSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

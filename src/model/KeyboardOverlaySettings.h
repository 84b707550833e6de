#pragma once

// The badge of pressed shortcuts.
// Decoding fails only when the value is not an object; every key is then
// lenient (a missing, null, mistyped or unknown value takes its default) and
// nothing is clamped.

#include <QJsonValue>

namespace rendivo {

struct KeyboardOverlaySettings {
    bool enabled = true;
    double displayDuration = 1.2;   // seconds one badge stays

    bool operator==(const KeyboardOverlaySettings&) const = default;

    static KeyboardOverlaySettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

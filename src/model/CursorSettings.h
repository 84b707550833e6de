#pragma once

// The cursor highlight and the ripple drawn at every click.
// Decoding fails only when the value is not an object; every key is then
// lenient (a missing, null, mistyped or unknown value takes its default) and
// nothing is clamped.

#include <QJsonValue>

namespace rendivo {

struct CursorSettings {
    bool highlightEnabled = true;
    double highlightSize = 0.045;        // a fraction
    double highlightOpacity = 0.28;      // 0…1
    bool clickEffectsEnabled = true;
    double clickRippleDuration = 0.55;   // seconds of one ripple

    bool operator==(const CursorSettings&) const = default;

    static CursorSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

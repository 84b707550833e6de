#pragma once

// Caption display; export burns captions in only when both flags are on.
// Decoding fails only when the value is not an object; every key is then
// lenient (a missing, null, mistyped or unknown value takes its default) and
// nothing is clamped.

#include <QJsonValue>

namespace rendivo {

struct CaptionSettings {
    bool enabled = false;
    bool burnIn = true;
    double fontScale = 0.036;   // caption text size, a fraction

    bool operator==(const CaptionSettings&) const = default;

    static CaptionSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

#pragma once

// Parameters of pause detection: stored in the edit and, as the default for
// new takes, in the application settings.

#include <QJsonValue>

namespace rendivo {

struct PauseDetectionSettings {
    bool enabled = true;
    double minimumSilenceDuration = 1.5;  // seconds; shortest silence that counts as a pause
    double speechPadding = 0.3;           // seconds kept next to speech at each end of a pause
    double sensitivity = 0.5;             // 0…1

    bool operator==(const PauseDetectionSettings&) const = default;

    // Fails only when the value is not an object; every key is lenient and
    // nothing is clamped.
    static PauseDetectionSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

/*
 * Converts PauseDetectionSettings to and from a JSON object with four keys. Reading falls back to
 * the struct's own defaults key by key, and writing always emits all four keys.
 */
#include "model/PauseDetectionSettings.h"

#include "model/Json.h"

namespace rendivo {

PauseDetectionSettings PauseDetectionSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "PauseDetectionSettings");
    // d holds the defaults from the struct's initializers. With no "sensitivity" key the result's
    // sensitivity is d's 0.5, while the other keys still come from the object.
    const PauseDetectionSettings d;
    PauseDetectionSettings s;
    s.enabled = json::decode(o, QStringLiteral("enabled"), d.enabled);
    s.minimumSilenceDuration = json::decode(o, QStringLiteral("minimumSilenceDuration"), d.minimumSilenceDuration);
    s.speechPadding = json::decode(o, QStringLiteral("speechPadding"), d.speechPadding);
    // Values are copied as decoded, so a sensitivity of 3 or a negative duration is kept.
    s.sensitivity = json::decode(o, QStringLiteral("sensitivity"), d.sensitivity);
    return s;
}

QJsonValue PauseDetectionSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("minimumSilenceDuration"), minimumSilenceDuration);
    json::put(o, QStringLiteral("speechPadding"), speechPadding);
    json::put(o, QStringLiteral("sensitivity"), sensitivity);
    return o;
}

}  // namespace rendivo

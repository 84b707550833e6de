/*
 * Converts the overlay settings to and from a JSON object with the keys enabled and
 * displayDuration, reading each key against the default held by a freshly built instance.
 */
#include "model/KeyboardOverlaySettings.h"

#include "model/Json.h"

namespace rendivo {

KeyboardOverlaySettings KeyboardOverlaySettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "KeyboardOverlaySettings");
    // A default-built instance supplies each fallback, so the defaults are kept only in the
    // header's member initialisers.
    const KeyboardOverlaySettings d;
    KeyboardOverlaySettings s;
    s.enabled = json::decode(o, QStringLiteral("enabled"), d.enabled);
    s.displayDuration = json::decode(o, QStringLiteral("displayDuration"), d.displayDuration);
    return s;
}

QJsonValue KeyboardOverlaySettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("displayDuration"), displayDuration);
    return o;
}

}  // namespace rendivo

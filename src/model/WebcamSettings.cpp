/*
 * Reads and writes the webcam overlay settings as a flat JSON object with one key per member.
 * Reading takes the fallback for each key from a default-constructed value, and writing emits
 * every member.
 */
#include "model/WebcamSettings.h"

#include "model/Json.h"

namespace rendivo {

WebcamSettings WebcamSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WebcamSettings");
    // This default-constructed value supplies every fallback. Changing a member initialiser in the
    // header therefore changes what a missing key decodes to, with no edit here.
    const WebcamSettings d;
    WebcamSettings s;
    s.enabled = json::decode(o, QStringLiteral("enabled"), d.enabled);
    s.shape = json::decode(o, QStringLiteral("shape"), d.shape);
    s.corner = json::decode(o, QStringLiteral("corner"), d.corner);
    s.size = json::decode(o, QStringLiteral("size"), d.size);
    s.margin = json::decode(o, QStringLiteral("margin"), d.margin);
    s.mirrored = json::decode(o, QStringLiteral("mirrored"), d.mirrored);
    s.shadow = json::decode(o, QStringLiteral("shadow"), d.shadow);
    s.borderWidth = json::decode(o, QStringLiteral("borderWidth"), d.borderWidth);
    return s;
}

// Writes under the same key names fromJson reads. A key added to one method must be added to the
// other, or that member is lost on a round trip.
QJsonValue WebcamSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("shape"), shape);
    json::put(o, QStringLiteral("corner"), corner);
    json::put(o, QStringLiteral("size"), size);
    json::put(o, QStringLiteral("margin"), margin);
    json::put(o, QStringLiteral("mirrored"), mirrored);
    json::put(o, QStringLiteral("shadow"), shadow);
    json::put(o, QStringLiteral("borderWidth"), borderWidth);
    return o;
}

}  // namespace rendivo

/*
 * Reads and writes the three caption options as a flat JSON object, using the same key names in
 * both directions.
 */
#include "model/CaptionSettings.h"

#include "model/Json.h"

namespace rendivo {

CaptionSettings CaptionSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "CaptionSettings");
    // A default-built instance supplies each key's fallback, so the defaults are stated only once,
    // in the struct's member initialisers.
    const CaptionSettings d;
    CaptionSettings s;
    s.enabled = json::decode(o, QStringLiteral("enabled"), d.enabled);
    s.burnIn = json::decode(o, QStringLiteral("burnIn"), d.burnIn);
    s.fontScale = json::decode(o, QStringLiteral("fontScale"), d.fontScale);
    return s;
}

QJsonValue CaptionSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("burnIn"), burnIn);
    json::put(o, QStringLiteral("fontScale"), fontScale);
    return o;
}

}  // namespace rendivo

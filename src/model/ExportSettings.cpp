/*
 * Converts ExportSettings to and from a JSON object with the keys codec, resolution and frameRate.
 */
#include "model/ExportSettings.h"

#include "model/Json.h"

namespace rendivo {

ExportSettings ExportSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ExportSettings");
    // A default-constructed instance supplies each fallback, so the defaults live only in the
    // member initializers.
    const ExportSettings d;
    ExportSettings s;
    s.codec = json::decode(o, QStringLiteral("codec"), d.codec);
    s.resolution = json::decode(o, QStringLiteral("resolution"), d.resolution);
    s.frameRate = json::decode(o, QStringLiteral("frameRate"), d.frameRate);
    return s;
}

QJsonValue ExportSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("codec"), codec);
    json::put(o, QStringLiteral("resolution"), resolution);
    json::put(o, QStringLiteral("frameRate"), frameRate);
    return o;
}

}  // namespace rendivo

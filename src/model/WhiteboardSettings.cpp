/*
 * Decodes and encodes the whiteboard panel settings. Each key read falls back to the matching
 * member of a default-constructed WhiteboardSettings, so the defaults live only in the struct's
 * initializers.
 */
#include "model/WhiteboardSettings.h"

#include "model/Json.h"

namespace rendivo {

WhiteboardSettings WhiteboardSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardSettings");
    // d supplies every fallback. For example, an object without "fillFraction" decodes to 0.94,
    // while its other keys keep their stored values.
    const WhiteboardSettings d;
    WhiteboardSettings s;
    s.enabled = json::decode(o, QStringLiteral("enabled"), d.enabled);
    s.shadow = json::decode(o, QStringLiteral("shadow"), d.shadow);
    s.border = json::decode(o, QStringLiteral("border"), d.border);
    s.showChrome = json::decode(o, QStringLiteral("showChrome"), d.showChrome);
    s.layout = json::decode(o, QStringLiteral("layout"), d.layout);
    s.fillFraction = json::decode(o, QStringLiteral("fillFraction"), d.fillFraction);
    s.dimBackground = json::decode(o, QStringLiteral("dimBackground"), d.dimBackground);
    return s;
}

// Every member is written, defaults included, under the same key that fromJson reads.
QJsonValue WhiteboardSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("shadow"), shadow);
    json::put(o, QStringLiteral("border"), border);
    json::put(o, QStringLiteral("showChrome"), showChrome);
    json::put(o, QStringLiteral("layout"), layout);
    json::put(o, QStringLiteral("fillFraction"), fillFraction);
    json::put(o, QStringLiteral("dimBackground"), dimBackground);
    return o;
}

}  // namespace rendivo

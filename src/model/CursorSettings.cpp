/*
 * Reads and writes the cursor highlight and click-ripple options as a flat JSON object with five
 * keys, one per member, using the same key names in both directions.
 */
#include "model/CursorSettings.h"

#include "model/Json.h"

namespace rendivo {

CursorSettings CursorSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "CursorSettings");
    // Fallbacks come from a default-built instance, so they always match the member initialisers;
    // changing a default in the header also changes what a missing key reads as.
    const CursorSettings d;
    CursorSettings s;
    s.highlightEnabled = json::decode(o, QStringLiteral("highlightEnabled"), d.highlightEnabled);
    s.highlightSize = json::decode(o, QStringLiteral("highlightSize"), d.highlightSize);
    s.highlightOpacity = json::decode(o, QStringLiteral("highlightOpacity"), d.highlightOpacity);
    s.clickEffectsEnabled = json::decode(o, QStringLiteral("clickEffectsEnabled"), d.clickEffectsEnabled);
    s.clickRippleDuration = json::decode(o, QStringLiteral("clickRippleDuration"), d.clickRippleDuration);
    return s;
}

QJsonValue CursorSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("highlightEnabled"), highlightEnabled);
    json::put(o, QStringLiteral("highlightSize"), highlightSize);
    json::put(o, QStringLiteral("highlightOpacity"), highlightOpacity);
    json::put(o, QStringLiteral("clickEffectsEnabled"), clickEffectsEnabled);
    json::put(o, QStringLiteral("clickRippleDuration"), clickRippleDuration);
    return o;
}

}  // namespace rendivo

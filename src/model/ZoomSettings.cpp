/*
 * Decodes and encodes the zoom settings with per-key fallbacks. Each key read with decode takes
 * the matching default-constructed member when its value cannot be used.
 */
#include "model/ZoomSettings.h"

#include "model/Json.h"

namespace rendivo {

ZoomSettings ZoomSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ZoomSettings");
    // d holds the header's defaults. For example, an object without "strength" decodes to 1.8,
    // while "holdDuration" and the other keys keep their stored values.
    const ZoomSettings d;
    ZoomSettings s;
    s.autoZoomEnabled = json::decode(o, QStringLiteral("autoZoomEnabled"), d.autoZoomEnabled);
    s.strength = json::decode(o, QStringLiteral("strength"), d.strength);
    s.holdDuration = json::decode(o, QStringLiteral("holdDuration"), d.holdDuration);
    s.transitionDuration = json::decode(o, QStringLiteral("transitionDuration"), d.transitionDuration);
    s.manualHoldDuration = json::decode(o, QStringLiteral("manualHoldDuration"), d.manualHoldDuration);
    s.minimumGap = json::decode(o, QStringLiteral("minimumGap"), d.minimumGap);
    s.dwellEnabled = json::decode(o, QStringLiteral("dwellEnabled"), d.dwellEnabled);
    return s;
}

// All seven members are written, so every key is present in the output even where it equals its
// default.
QJsonValue ZoomSettings::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("autoZoomEnabled"), autoZoomEnabled);
    json::put(o, QStringLiteral("strength"), strength);
    json::put(o, QStringLiteral("holdDuration"), holdDuration);
    json::put(o, QStringLiteral("transitionDuration"), transitionDuration);
    json::put(o, QStringLiteral("manualHoldDuration"), manualHoldDuration);
    json::put(o, QStringLiteral("minimumGap"), minimumGap);
    json::put(o, QStringLiteral("dwellEnabled"), dwellEnabled);
    return o;
}

}  // namespace rendivo

/*
 * Converts the edit's annotation replay settings to and from a JSON object, with each field's name
 * as its key, and the same keys on both sides.
 */
#include "model/AnnotationSettings.h"

namespace rendivo {

AnnotationSettings AnnotationSettings::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "AnnotationSettings");
    // A default-built record supplies each key's fallback, so a missing or mistyped key reads as
    // the value the struct declares; for example, a string under pointerSize yields 0.035 and the
    // read goes on.
    const AnnotationSettings d;
    AnnotationSettings s;
    s.enabled = json::decode(o, QStringLiteral("enabled"), d.enabled);
    s.clearOnSourceSwitch = json::decode(o, QStringLiteral("clearOnSourceSwitch"), d.clearOnSourceSwitch);
    // The fallback for pointerStyle is laser, so an unknown style name reads as laser rather than
    // failing the record.
    s.pointerStyle = json::decode(o, QStringLiteral("pointerStyle"), d.pointerStyle);
    s.pointerTrail = json::decode(o, QStringLiteral("pointerTrail"), d.pointerTrail);
    s.pointerSize = json::decode(o, QStringLiteral("pointerSize"), d.pointerSize);
    s.showPointer = json::decode(o, QStringLiteral("showPointer"), d.showPointer);
    return s;
}

QJsonValue AnnotationSettings::toJson() const {
    QJsonObject o;
    // Every field is written on each save, including those still at their defaults.
    json::put(o, QStringLiteral("enabled"), enabled);
    json::put(o, QStringLiteral("clearOnSourceSwitch"), clearOnSourceSwitch);
    json::put(o, QStringLiteral("pointerStyle"), pointerStyle);
    json::put(o, QStringLiteral("pointerTrail"), pointerTrail);
    json::put(o, QStringLiteral("pointerSize"), pointerSize);
    json::put(o, QStringLiteral("showPointer"), showPointer);
    return o;
}

}  // namespace rendivo

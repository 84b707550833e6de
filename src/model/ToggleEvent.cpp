/*
 * Reads and writes toggle events strictly: t, kind and enabled must each be present when read, and
 * toJson writes exactly those three keys. Kind names come from the EnumNames table in the header.
 */
#include "model/ToggleEvent.h"

#include "model/Json.h"

namespace rendivo {

ToggleEvent ToggleEvent::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ToggleEvent");
    ToggleEvent e;
    e.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    e.kind = json::decodeRequired<Kind>(o, QStringLiteral("kind"));
    e.enabled = json::decodeRequired<bool>(o, QStringLiteral("enabled"));
    return e;
}

QJsonValue ToggleEvent::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("enabled"), enabled);
    return o;
}

}  // namespace rendivo

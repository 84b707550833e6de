/*
 * Converts a click event to and from a JSON object with the keys id, t, x, y and button. The
 * button is stored as one of the names in the header's EnumNames table rather than as a number.
 */
#include "model/ClickEvent.h"

#include "model/Json.h"

namespace rendivo {

ClickEvent ClickEvent::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ClickEvent");
    ClickEvent c;
    c.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    c.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    c.x = json::decodeRequired<double>(o, QStringLiteral("x"));
    c.y = json::decodeRequired<double>(o, QStringLiteral("y"));
    // Because the button is read by name, reordering the enum's cases does not change what stored
    // files mean.
    c.button = json::decodeRequired<Button>(o, QStringLiteral("button"));
    return c;
}

QJsonValue ClickEvent::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("x"), x);
    json::put(o, QStringLiteral("y"), y);
    json::put(o, QStringLiteral("button"), button);
    return o;
}

}  // namespace rendivo

/*
 * Converts a key press to and from a JSON object with the keys id, t and display; decoding needs
 * an object holding all three, and encoding writes each field back under the same key.
 */
#include "model/KeyEvent.h"

#include "model/Json.h"

namespace rendivo {

KeyEvent KeyEvent::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "KeyEvent");
    KeyEvent k;
    k.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    k.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    k.display = json::decodeRequired<QString>(o, QStringLiteral("display"));
    return k;
}

QJsonValue KeyEvent::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("display"), display);
    return o;
}

}  // namespace rendivo

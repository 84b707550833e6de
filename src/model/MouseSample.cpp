/*
 * Converts a MouseSample to and from a JSON object with the keys "t", "x" and "y". Decoding reads
 * all three through decodeRequired, and encoding always writes all three.
 */
#include "model/MouseSample.h"

#include "model/Json.h"

namespace rendivo {

MouseSample MouseSample::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "MouseSample");
    MouseSample s;
    // A missing or mistyped key fails the whole sample here.
    s.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    s.x = json::decodeRequired<double>(o, QStringLiteral("x"));
    s.y = json::decodeRequired<double>(o, QStringLiteral("y"));
    return s;
}

QJsonValue MouseSample::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("x"), x);
    json::put(o, QStringLiteral("y"), y);
    return o;
}

}  // namespace rendivo

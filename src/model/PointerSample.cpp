/*
 * Converts a PointerSample to and from a JSON object with the keys "t", "x", "y" and "visible".
 * Every key is read through decodeRequired, and every key is written.
 */
#include "model/PointerSample.h"

#include "model/Json.h"

namespace rendivo {

PointerSample PointerSample::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "PointerSample");
    PointerSample sample;
    sample.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    sample.x = json::decodeRequired<double>(o, QStringLiteral("x"));
    sample.y = json::decodeRequired<double>(o, QStringLiteral("y"));
    // The struct's default of true does not apply when reading: a sample without "visible" fails
    // to decode rather than counting as shown.
    sample.visible = json::decodeRequired<bool>(o, QStringLiteral("visible"));
    return sample;
}

QJsonValue PointerSample::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("x"), x);
    json::put(o, QStringLiteral("y"), y);
    json::put(o, QStringLiteral("visible"), visible);
    return o;
}

}  // namespace rendivo

/*
 * Converts one clear to and from a JSON object with the keys id, t and reason, where reason is
 * read and written by the names listed in EnumNames.
 */
#include "model/LiveAnnotationClear.h"

namespace rendivo {

LiveAnnotationClear LiveAnnotationClear::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "LiveAnnotationClear");
    LiveAnnotationClear clear;
    clear.id = json::decode<QUuid>(o, QStringLiteral("id"), clear.id);  // a fresh id when missing
    clear.t = json::decode(o, QStringLiteral("t"), 0.0);
    // A reason missing or not among the known names falls back to manual.
    clear.reason = json::decode(o, QStringLiteral("reason"), Reason::manual);
    return clear;
}

QJsonValue LiveAnnotationClear::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("reason"), reason);
    return o;
}

}  // namespace rendivo

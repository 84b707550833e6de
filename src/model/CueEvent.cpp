/*
 * Converts a recorded teleprompter cue to and from JSON. The fields t, kind and raw are read with
 * decodeRequired, and argument with decodeIfPresent; toJson passes the optional argument to put
 * unchanged.
 */
#include "model/CueEvent.h"

#include "model/Json.h"

namespace rendivo {

CueEvent CueEvent::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "CueEvent");
    CueEvent e;
    e.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    e.kind = json::decodeRequired<QString>(o, QStringLiteral("kind"));
    // The only optional field; a missing t, kind or raw makes fromJson throw.
    e.argument = json::decodeIfPresent<QString>(o, QStringLiteral("argument"));
    e.raw = json::decodeRequired<QString>(o, QStringLiteral("raw"));
    return e;
}

QJsonValue CueEvent::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("argument"), argument);
    json::put(o, QStringLiteral("raw"), raw);
    return o;
}

}  // namespace rendivo

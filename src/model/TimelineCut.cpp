#include "model/TimelineCut.h"

namespace rendivo {

// Reads a cut leniently, key by key, with zero times and the manual kind as fallbacks, and writes
// all five keys back.
TimelineCut TimelineCut::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "TimelineCut");
    TimelineCut cut;
    // A missing id keeps the fresh random id from the member initialiser, so each read of an
    // object without an id yields a different one.
    cut.id = json::decode<QUuid>(o, QStringLiteral("id"), cut.id);
    cut.start = json::decode<double>(o, QStringLiteral("start"), 0.0);
    cut.end = json::decode<double>(o, QStringLiteral("end"), 0.0);
    cut.kind = json::decode<Kind>(o, QStringLiteral("kind"), Kind::manual);
    // An absent sourceID stays empty.
    cut.sourceID = json::decodeIfPresent<QUuid>(o, QStringLiteral("sourceID"));
    return cut;
}

QJsonValue TimelineCut::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("start"), start);
    json::put(o, QStringLiteral("end"), end);
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("sourceID"), sourceID);
    return o;
}

}  // namespace rendivo

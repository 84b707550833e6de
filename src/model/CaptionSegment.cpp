/*
 * Reads and writes one caption as a JSON object with id, start, end and text. All four keys go
 * through decodeRequired with no fallback, and the id is taken as stored rather than generated.
 * start and end are used as read, without clamping, and toJson writes the same keys back.
 */
#include "model/CaptionSegment.h"

#include "model/Json.h"

namespace rendivo {

CaptionSegment CaptionSegment::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "CaptionSegment");
    CaptionSegment segment;
    segment.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    segment.start = json::decodeRequired<double>(o, QStringLiteral("start"));
    segment.end = json::decodeRequired<double>(o, QStringLiteral("end"));
    segment.text = json::decodeRequired<QString>(o, QStringLiteral("text"));
    return segment;
}

QJsonValue CaptionSegment::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("start"), start);
    json::put(o, QStringLiteral("end"), end);
    json::put(o, QStringLiteral("text"), text);
    return o;
}

}  // namespace rendivo

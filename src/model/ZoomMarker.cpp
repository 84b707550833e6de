/*
 * Reads and writes zoom markers. id, time and center are required. scale and holdDuration are
 * optional and stay empty when their keys are absent.
 */
#include "model/ZoomMarker.h"

#include "model/Json.h"

namespace rendivo {

ZoomMarker ZoomMarker::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "ZoomMarker");
    ZoomMarker marker;
    marker.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    marker.time = json::decodeRequired<double>(o, QStringLiteral("time"));
    marker.center = json::decodeRequired<NormalizedPoint>(o, QStringLiteral("center"));
    // A missing key leaves nullopt, so that value of this marker comes from the edit's zoom
    // settings instead.
    marker.scale = json::decodeIfPresent<double>(o, QStringLiteral("scale"));
    marker.holdDuration = json::decodeIfPresent<double>(o, QStringLiteral("holdDuration"));
    return marker;
}

QJsonValue ZoomMarker::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("time"), time);
    json::put(o, QStringLiteral("center"), center);
    json::put(o, QStringLiteral("scale"), scale);
    json::put(o, QStringLiteral("holdDuration"), holdDuration);
    return o;
}

}  // namespace rendivo

/*
 * Converts a timed whiteboard placement to and from JSON. "t" and "rect" must be present. "canvas"
 * is read only when its key exists, and a value that is present but malformed still fails the
 * whole sample.
 */
#include "model/WhiteboardFrameSample.h"

#include "model/Json.h"

namespace rendivo {

WhiteboardFrameSample WhiteboardFrameSample::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardFrameSample");
    WhiteboardFrameSample s;
    s.t = json::decodeRequired<double>(o, QStringLiteral("t"));
    s.rect = json::decodeRequired<NormalizedRect>(o, QStringLiteral("rect"));
    s.canvas = json::decodeIfPresent<NormalizedRect>(o, QStringLiteral("canvas"));
    return s;
}

QJsonValue WhiteboardFrameSample::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("rect"), rect);
    json::put(o, QStringLiteral("canvas"), canvas);
    return o;
}

}  // namespace rendivo

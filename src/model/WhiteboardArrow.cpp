/*
 * Compares, reads and writes a whiteboard arrow. The JSON object has five required keys, and its
 * points go through the whiteboard geometry codec as [x, y] arrays.
 */
#include "model/WhiteboardArrow.h"

#include "model/Json.h"

namespace rendivo {

// Points are compared with exactlyEqual rather than QPointF's fuzzy operator==, so two arrows
// whose coordinates differ only in the last bits are unequal.
bool WhiteboardArrow::operator==(const WhiteboardArrow& other) const {
    return id == other.id && exactlyEqual(start, other.start) && exactlyEqual(end, other.end) && color == other.color
        && width == other.width;
}

WhiteboardArrow WhiteboardArrow::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardArrow");
    WhiteboardArrow r;
    r.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    r.start = json::decodeRequired<QPointF>(o, QStringLiteral("start"));
    r.end = json::decodeRequired<QPointF>(o, QStringLiteral("end"));
    r.color = json::decodeRequired<WhiteboardColor>(o, QStringLiteral("color"));
    r.width = json::decodeRequired<double>(o, QStringLiteral("width"));
    return r;
}

QJsonValue WhiteboardArrow::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("start"), start);
    json::put(o, QStringLiteral("end"), end);
    json::put(o, QStringLiteral("color"), color);
    json::put(o, QStringLiteral("width"), width);
    return o;
}

}  // namespace rendivo

/*
 * Reads and writes a whiteboard rectangle as a JSON object with the keys id, frame, color and
 * width, and compares two rectangles member by member.
 */
#include "model/WhiteboardRectangle.h"

#include "model/Json.h"

namespace rendivo {

bool WhiteboardRectangle::operator==(const WhiteboardRectangle& other) const {
    // The frame uses sameArea rather than QRectF's own ==, so two rectangles are equal exactly
    // when that helper says their frames match.
    return id == other.id && sameArea(frame, other.frame) && color == other.color && width == other.width;
}

WhiteboardRectangle WhiteboardRectangle::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardRectangle");
    WhiteboardRectangle r;
    r.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    r.frame = json::decodeRequired<QRectF>(o, QStringLiteral("frame"));
    r.color = json::decodeRequired<WhiteboardColor>(o, QStringLiteral("color"));
    r.width = json::decodeRequired<double>(o, QStringLiteral("width"));
    return r;
}

// Writes the same four keys that fromJson requires, so every member is present in the output.
QJsonValue WhiteboardRectangle::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("frame"), frame);
    json::put(o, QStringLiteral("color"), color);
    json::put(o, QStringLiteral("width"), width);
    return o;
}

}  // namespace rendivo

/*
 * Compares and serializes whiteboard texts as JSON objects with the keys id, text, origin,
 * fontSize and color.
 */
#include "model/WhiteboardText.h"

#include "model/Json.h"

namespace rendivo {

bool WhiteboardText::operator==(const WhiteboardText& other) const {
    // The origin goes through exactlyEqual rather than QPointF's own ==, which compares fuzzily.
    // This keeps it consistent with the exact double comparison of fontSize.
    return id == other.id && text == other.text && exactlyEqual(origin, other.origin) && fontSize == other.fontSize
        && color == other.color;
}

WhiteboardText WhiteboardText::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardText");
    WhiteboardText r;
    r.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    r.text = json::decodeRequired<QString>(o, QStringLiteral("text"));
    r.origin = json::decodeRequired<QPointF>(o, QStringLiteral("origin"));
    r.fontSize = json::decodeRequired<double>(o, QStringLiteral("fontSize"));
    r.color = json::decodeRequired<WhiteboardColor>(o, QStringLiteral("color"));
    return r;
}

// Writes the same five keys that fromJson requires, in the same order.
QJsonValue WhiteboardText::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("text"), text);
    json::put(o, QStringLiteral("origin"), origin);
    json::put(o, QStringLiteral("fontSize"), fontSize);
    json::put(o, QStringLiteral("color"), color);
    return o;
}

}  // namespace rendivo

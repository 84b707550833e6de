/*
 * Converts a NormalizedRect to and from a JSON object with four required number keys. The hash
 * chains x, y, width and height through detail::hashCoordinate, so −0 and 0 hash alike and equal
 * rectangles hash equally.
 */
#include "model/NormalizedRect.h"

#include "model/Json.h"
#include "model/NormalizedPoint.h"

namespace rendivo {

NormalizedRect NormalizedRect::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "NormalizedRect");
    NormalizedRect r;
    r.x = json::decodeRequired<double>(o, QStringLiteral("x"));
    r.y = json::decodeRequired<double>(o, QStringLiteral("y"));
    // Width and height are taken as given; a negative or out-of-range size is not refused.
    r.width = json::decodeRequired<double>(o, QStringLiteral("width"));
    r.height = json::decodeRequired<double>(o, QStringLiteral("height"));
    return r;
}

QJsonValue NormalizedRect::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("x"), x);
    json::put(o, QStringLiteral("y"), y);
    json::put(o, QStringLiteral("width"), width);
    json::put(o, QStringLiteral("height"), height);
    return o;
}

// Each coordinate's result seeds the next. Swapping width and height therefore generally changes
// the hash, even though both hold the same numbers.
size_t qHash(const NormalizedRect& rect, size_t seed) noexcept {
    size_t h = detail::hashCoordinate(rect.x, seed);
    h = detail::hashCoordinate(rect.y, h);
    h = detail::hashCoordinate(rect.width, h);
    return detail::hashCoordinate(rect.height, h);
}

}  // namespace rendivo

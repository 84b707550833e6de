/*
 * Holds the whiteboard's geometry helpers and the JSON codecs for points, sizes and rectangles.
 * Points and sizes share one two-number array reader and writer. A rectangle nests one of each, so
 * its decoding runs through both the point and size codecs and every number passes through the
 * shared double codec.
 */
#include "model/WhiteboardGeometry.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace rendivo {

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    QPointF nearest = a;
    // For a zero-length segment, nearest stays at a; the division would otherwise be 0/0.
    if (lengthSquared > 0)
        nearest = a + std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0) * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

bool sameArea(const QRectF& a, const QRectF& b) {
    // Normalising first makes a rectangle at (10,0) with width −4 equal to one at (6,0) with width
    // 4.
    const QRectF na = a.normalized(), nb = b.normalized();
    return na.x() == nb.x() && na.y() == nb.y() && na.width() == nb.width() && na.height() == nb.height();
}

}  // namespace rendivo

namespace rendivo::json {

namespace {

// Two numbers at the front of a JSON array.
std::pair<double, double> readPair(const QJsonValue& v, const char* what) {
    using Pair = std::pair<double, double>;
    if (!v.isArray())
        return decodingFailure<Pair>([what] { return QStringLiteral("Expected an array for a %1").arg(QLatin1String(what)); });
    const QJsonArray array = v.toArray();
    // With fewer than two elements the read fails. Any elements past the first two are not looked
    // at.
    if (array.size() < 2)
        return decodingFailure<Pair>(
            [what] { return QStringLiteral("Unkeyed container is at end reading a %1").arg(QLatin1String(what)); });
    // Each element is decoded by the shared double codec, which decides what a non-number element
    // yields.
    return {Codec<double>::decode(array.at(0)), Codec<double>::decode(array.at(1))};
}

QJsonArray writePair(double a, double b) { return QJsonArray{Codec<double>::encode(a), Codec<double>::encode(b)}; }

}  // namespace

QPointF Codec<QPointF>::decode(const QJsonValue& v) {
    const auto [x, y] = readPair(v, "point");
    return {x, y};
}

QJsonValue Codec<QPointF>::encode(const QPointF& value) { return writePair(value.x(), value.y()); }

QSizeF Codec<QSizeF>::decode(const QJsonValue& v) {
    const auto [w, h] = readPair(v, "size");
    return {w, h};
}

QJsonValue Codec<QSizeF>::encode(const QSizeF& value) { return writePair(value.width(), value.height()); }

QRectF Codec<QRectF>::decode(const QJsonValue& v) {
    if (!v.isArray())
        return decodingFailure<QRectF>([] { return QStringLiteral("Expected an array for a rectangle"); });
    const QJsonArray array = v.toArray();
    if (array.size() < 2)
        return decodingFailure<QRectF>([] { return QStringLiteral("Unkeyed container is at end reading a rectangle"); });
    // The rectangle's two elements are themselves a point and a size, and each is checked by its
    // own codec.
    const QPointF origin = Codec<QPointF>::decode(array.at(0));
    const QSizeF size = Codec<QSizeF>::decode(array.at(1));
    return {origin, size};
}

QJsonValue Codec<QRectF>::encode(const QRectF& value) {
    return QJsonArray{Codec<QPointF>::encode(value.topLeft()), Codec<QSizeF>::encode(value.size())};
}

}  // namespace rendivo::json

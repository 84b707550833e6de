/*
 * Converts a NormalizedPoint to and from JSON with two required number keys. It also hashes a
 * point by chaining x and then y through detail::hashCoordinate, which NormalizedRect reuses.
 */
#include "model/NormalizedPoint.h"

#include "model/Json.h"

#include <QHashFunctions>

namespace rendivo {

NormalizedPoint NormalizedPoint::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "NormalizedPoint");
    // A missing or non-number key fails the decode, so no partial point is returned.
    return NormalizedPoint{json::decodeRequired<double>(o, QStringLiteral("x")), json::decodeRequired<double>(o, QStringLiteral("y"))};
}

QJsonValue NormalizedPoint::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("x"), x);
    json::put(o, QStringLiteral("y"), y);
    return o;
}

namespace detail {
size_t hashCoordinate(double value, size_t seed) noexcept {
    // −0 == 0, but their bit patterns differ; adding 0.0 turns −0 into +0.
    const size_t h = ::qHash(value + 0.0);
    // Mixes h into seed with the golden-ratio constant and two shifts, in the usual hash-combine
    // pattern. The result depends on order, so (1, 2) and (2, 1) generally hash differently.
    return seed ^ (h + size_t(0x9e3779b97f4a7c15ULL) + (seed << 6) + (seed >> 2));
}
}  // namespace detail

size_t qHash(const NormalizedPoint& point, size_t seed) noexcept {
    // Hashes x first, then feeds that result in as the seed for y.
    return detail::hashCoordinate(point.y, detail::hashCoordinate(point.x, seed));
}

}  // namespace rendivo

#pragma once

#include <QJsonValue>
#include <QtGlobal>

#include <cstddef>
#include <functional>

namespace rendivo {

// A position as fractions of the captured area: x from the left edge (0) to
// the right edge (1), y from the top edge (0) to the bottom edge (1). Values
// outside 0…1 are kept as they are; nothing clamps them.
struct NormalizedPoint {
    double x = 0;
    double y = 0;

    // Plain floating-point comparison: 0 equals −0, NaN equals nothing.
    bool operator==(const NormalizedPoint&) const = default;

    // Strict: both keys required, each a number.
    static NormalizedPoint fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// Hashes each coordinate with −0 folded into 0, so equal points hash equally.
size_t qHash(const NormalizedPoint& point, size_t seed = 0) noexcept;

namespace detail {
// The hash of a double with −0 taken as 0, combined into `seed`.
size_t hashCoordinate(double value, size_t seed) noexcept;
}  // namespace detail

}  // namespace rendivo

template <>
struct std::hash<rendivo::NormalizedPoint> {
    size_t operator()(const rendivo::NormalizedPoint& p) const noexcept { return rendivo::qHash(p); }
};

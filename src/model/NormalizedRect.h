#pragma once

#include <QJsonValue>

#include <cstddef>
#include <functional>

namespace rendivo {

// A rectangle as fractions of the captured area: (x, y) is the corner with
// the smaller coordinates. Values outside 0…1 are kept unchanged.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const NormalizedRect&) const = default;

    // Strict: all four keys required, each a number.
    static NormalizedRect fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

// Hashes x, y, width, height in that order with −0 folded into 0.
size_t qHash(const NormalizedRect& rect, size_t seed = 0) noexcept;

}  // namespace rendivo

template <>
struct std::hash<rendivo::NormalizedRect> {
    size_t operator()(const rendivo::NormalizedRect& r) const noexcept { return rendivo::qHash(r); }
};

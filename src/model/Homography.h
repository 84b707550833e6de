#pragma once

// A projective 3 × 3 transform between two planes, used to map the fingertip
// the webcam sees onto the captured screen.

#include <QJsonValue>
#include <QPointF>

#include <array>
#include <optional>
#include <vector>

namespace rendivo {

struct Homography {
    // Row-major; every computed homography has m[8] = 1.
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    bool operator==(const Homography&) const = default;

    // The homography that maps each of four source points onto the
    // destination point at the same index; none when either list does not
    // hold exactly four points or the pairs determine no homography (three
    // points on a line, repeated points).
    static std::optional<Homography> from(const std::vector<QPointF>& source, const std::vector<QPointF>& destination);

    // A point where the projective denominator vanishes comes back unchanged.
    QPointF apply(QPointF point) const;

    // {"m": [nine numbers]}; a list of any other length fails.
    static Homography fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
};

}  // namespace rendivo

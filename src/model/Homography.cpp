/*
 * Solves for the projective map that sends four points onto four others, and applies it. from()
 * turns each point pair into two linear equations, eliminates the system of eight unknowns, and
 * rejects near-singular or plane-collapsing results. fromJson takes any nine numbers without that
 * check.
 */
#include "model/Homography.h"

#include "model/Json.h"

#include <cmath>
#include <utility>

namespace rendivo {

std::optional<Homography> Homography::from(const std::vector<QPointF>& source, const std::vector<QPointF>& destination) {
    if (source.size() != 4 || destination.size() != 4)
        return std::nullopt;

    // Fix m[8] = 1 and solve the eight equations for the other entries.
    double a[8][9];
    for (int i = 0; i < 4; ++i) {
        const double x = source[size_t(i)].x(), y = source[size_t(i)].y();
        const double u = destination[size_t(i)].x(), v = destination[size_t(i)].y();
        // Each pair gives u·(m6·x + m7·y + 1) = m0·x + m1·y + m2, rearranged into linear form,
        // with column 8 holding the right-hand side. Mapping (0,0) to (2,3) makes this row read m2
        // = 2.
        const double rowU[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double rowV[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        for (int k = 0; k < 9; ++k) {
            a[2 * i][k] = rowU[k];
            a[2 * i + 1][k] = rowV[k];
        }
    }

    // Gauss-Jordan elimination with partial pivoting; ties keep the lower row.
    for (int c = 0; c < 8; ++c) {
        int p = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c]))
                p = r;
        // A vanishing pivot means a singular system, such as one from a repeated point. The
        // negated test also rejects NaN.
        if (!(std::abs(a[p][c]) > 1e-10))
            return std::nullopt;
        if (p != c)
            for (int k = 0; k < 9; ++k)
                std::swap(a[c][k], a[p][k]);
        // Rows both above and below the pivot are cleared, so afterwards only the diagonal and
        // column 8 remain.
        for (int r = 0; r < 8; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c] / a[c][c];
            if (f == 0)
                continue;
            // Columns before c are already zero in the pivot row, so the loop starts at c.
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }

    Homography h;
    for (int c = 0; c < 8; ++c)
        h.m[size_t(c)] = a[c][8] / a[c][c];
    h.m[8] = 1;
    // Three collinear points can still give a solvable system, whose
    // solution then collapses the plane; such a map is no homography.
    const auto& m = h.m;
    const double determinant = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                               m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!(std::abs(determinant) > 1e-9))
        return std::nullopt;
    return h;
}

// With m[8] = 1 and m6 = m7 = 0 the map is affine, and w is 1 everywhere.
QPointF Homography::apply(QPointF point) const {
    const double x = point.x(), y = point.y();
    const double w = m[6] * x + m[7] * y + m[8];
    if (!(std::abs(w) > 1e-9))
        return point;
    return QPointF((m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w);
}

Homography Homography::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "Homography");
    const std::vector<double> entries = json::decodeRequired<std::vector<double>>(o, QStringLiteral("m"));
    if (entries.size() != 9)
        throw DecodingError(QStringLiteral("A homography needs nine entries, not %1").arg(entries.size()));
    Homography h;
    for (size_t i = 0; i < 9; ++i)
        h.m[i] = entries[i];
    return h;
}

QJsonValue Homography::toJson() const {
    QJsonObject o;
    // Codec<double> throws EncodingError here if any entry is not finite.
    json::put(o, QStringLiteral("m"), std::vector<double>(m.begin(), m.end()));
    return o;
}

}  // namespace rendivo

#pragma once

// Canvas geometry of the whiteboard and its JSON form: a point is [x, y], a
// size [width, height], a rectangle [[x, y], [width, height]]. Reading takes
// the first elements and ignores any further ones; every number is written
// through the shared coder, so a non-finite one fails encoding.
//
// Qt's own operator== on these types is fuzzy; whiteboard records compare
// exactly, as doubles, with the helpers below.

#include "model/Json.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cmath>

namespace rendivo {

inline bool exactlyEqual(const QPointF& a, const QPointF& b) { return a.x() == b.x() && a.y() == b.y(); }

// The distance from `p` to the segment from `a` to `b`; for a segment of
// zero length, the distance to `a`. NaN when any coordinate is NaN.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b);

// Rectangles compare as areas: a negative width or height is the same
// rectangle as its normalised form.
bool sameArea(const QRectF& a, const QRectF& b);

inline bool isFinite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
inline bool isFinite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

}  // namespace rendivo

namespace rendivo::json {

template <>
struct Codec<QPointF> {
    static QPointF decode(const QJsonValue& v);
    static QJsonValue encode(const QPointF& value);
};

template <>
struct Codec<QSizeF> {
    static QSizeF decode(const QJsonValue& v);
    static QJsonValue encode(const QSizeF& value);
};

template <>
struct Codec<QRectF> {
    static QRectF decode(const QJsonValue& v);
    static QJsonValue encode(const QRectF& value);
};

}  // namespace rendivo::json

/*
 * Compares, hit-tests and serializes freehand strokes. In JSON the points travel as a std::vector
 * of QPointF and are copied into the stroke's QList on the way in and out.
 */
#include "model/WhiteboardStroke.h"

#include "model/Json.h"

#include <algorithm>
#include <vector>

namespace rendivo {

bool WhiteboardStroke::operator==(const WhiteboardStroke& other) const {
    // The sizes are checked first because this three-iterator std::equal assumes the second list
    // is at least as long. exactlyEqual then compares each point pair.
    return id == other.id && color == other.color && width == other.width && points.size() == other.points.size()
        && std::equal(points.cbegin(), points.cend(), other.points.cbegin(), exactlyEqual);
}

bool WhiteboardStroke::isHit(const QPointF& point, double radius) const {
    // Half the width is added so that distance counts from the line's edge: a radius of 3 and a
    // width of 4 give a threshold of 5.
    const double threshold = radius + width * 0.5;
    // A lone point is measured as a zero-length segment, that is, as a dot.
    if (points.size() == 1)
        return distanceToSegment(point, points.front(), points.front()) <= threshold;
    // Each consecutive pair of points is one segment, and the first one within the threshold ends
    // the search. With no points the loop never runs and the result is false.
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (distanceToSegment(point, points[i - 1], points[i]) <= threshold)
            return true;
    }
    return false;
}

WhiteboardStroke WhiteboardStroke::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "WhiteboardStroke");
    WhiteboardStroke r;
    r.id = json::decodeRequired<QUuid>(o, QStringLiteral("id"));
    const auto points = json::decodeRequired<std::vector<QPointF>>(o, QStringLiteral("points"));
    // decodeRequired yields a std::vector, which is copied into the QList member.
    r.points = QList<QPointF>(points.begin(), points.end());
    r.color = json::decodeRequired<WhiteboardColor>(o, QStringLiteral("color"));
    r.width = json::decodeRequired<double>(o, QStringLiteral("width"));
    return r;
}

QJsonValue WhiteboardStroke::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("points"), std::vector<QPointF>(points.cbegin(), points.cend()));
    json::put(o, QStringLiteral("color"), color);
    json::put(o, QStringLiteral("width"), width);
    return o;
}

}  // namespace rendivo

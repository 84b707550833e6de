/*
 * Geometry and JSON for a single annotation mark. bounds is the common base: scaledBy scales
 * points about its centre, and isHit tests shapes and text against it, while strokes and arrows
 * are tested segment by segment through distanceToSegment. Text bounds are estimated from the
 * count of grapheme clusters rather than measured glyphs. heapBytes reports the blocks an item
 * owns, so a read that keeps many items can charge them against its budget.
 */
#include "model/LiveAnnotationItem.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// User-perceived characters, so that an emoji or an accented letter counts once.
int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Counts each boundary after the start, so "ab" gives 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

double distanceToSegment(NormalizedPoint p, NormalizedPoint a, NormalizedPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double px = a.x, py = a.y;
    // Projects p onto the segment's line and clamps to its ends; a zero-length segment measures to
    // a. Example: a (0,0), b (1,0), p (2,1) gives u 2, clamped to 1, so the distance is 1.
    if (lengthSquared > 0) {
        const double u = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
        px = a.x + u * dx;
        py = a.y + u * dy;
    }
    return std::hypot(p.x - px, p.y - py);
}

}  // namespace

LiveAnnotationItem LiveAnnotationItem::offsetBy(double dx, double dy) const {
    LiveAnnotationItem moved = *this;
    for (NormalizedPoint& p : moved.points) {
        p.x += dx;
        p.y += dy;
    }
    return moved;
}

LiveAnnotationItem LiveAnnotationItem::scaledBy(double factor) const {
    // Example: 0.01 becomes 0.05 and 2 stays 2.
    const double f = factor >= 0.05 ? factor : 0.05;  // NaN fails the test too
    LiveAnnotationItem scaled = *this;
    // Text grows only its font, so its anchor point stays where it is.
    if (kind == Kind::text) {
        scaled.fontScale = fontScale * f;
        return scaled;
    }
    // Example: points (0,0) and (1,1) at factor 0.5 scale about centre (0.5,0.5) to (0.25,0.25)
    // and (0.75,0.75).
    const NormalizedRect box = bounds();
    const double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    for (NormalizedPoint& p : scaled.points) {
        p.x = cx + (p.x - cx) * f;
        p.y = cy + (p.y - cy) * f;
    }
    return scaled;
}

NormalizedRect LiveAnnotationItem::bounds() const {
    if (points.empty())
        return {};
    // Seeding from the first point keeps the minima and maxima at real coordinates.
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const NormalizedPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (kind == Kind::text) {
        // Missing or empty text still spans one character. Example: "Hi" at fontScale 0.04 spans 2
        // × 0.04 × 0.32 = 0.0256 wide and 0.04 high.
        const int characters = std::max(text ? characterCount(*text) : 1, 1);
        return {minX, minY, characters * fontScale * 0.32, fontScale};
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool LiveAnnotationItem::isHit(NormalizedPoint point, double tolerance) const {
    switch (kind) {
    case Kind::rectangle:
    case Kind::ellipse:
    case Kind::text: {
        const NormalizedRect b = bounds();
        // Example: bounds (0.1, 0.1, 0.2, 0.2) with tolerance 0.01 accept x and y from 0.09 to
        // 0.31.
        return point.x >= b.x - tolerance && point.x <= b.x + b.width + tolerance && point.y >= b.y - tolerance &&
               point.y <= b.y + b.height + tolerance;
    }
    case Kind::pen:
    case Kind::highlighter:
    case Kind::arrow:
        break;
    }
    // A stroke with no points can never be hit.
    if (points.empty())
        return false;
    // A single point acts as a dot, hit within `tolerance` of it.
    if (points.size() == 1)
        return std::hypot(point.x - points[0].x, point.y - points[0].y) <= tolerance;
    // Each pair of consecutive points is one segment, and the first one within tolerance ends the
    // search.
    for (size_t i = 1; i < points.size(); ++i)
        if (distanceToSegment(point, points[i - 1], points[i]) <= tolerance)
            return true;
    return false;
}

std::int64_t heapBytes(const LiveAnnotationItem& item) {
    // Counts the points' capacity, not their size, because reserved but unused room is allocated
    // too.
    return json::allocationBytes(std::int64_t(item.points.capacity() * sizeof(NormalizedPoint))) +
           json::heapBytes(item.text);
}

LiveAnnotationItem LiveAnnotationItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "LiveAnnotationItem");
    // Each field holds its default until its key is read.
    LiveAnnotationItem item;
    item.id = json::decode<QUuid>(o, QStringLiteral("id"), item.id);  // a fresh id when missing
    item.kind = json::decode(o, QStringLiteral("kind"), Kind::pen);
    item.points = json::decode<std::vector<NormalizedPoint>>(o, QStringLiteral("points"), {});
    item.color = json::decode(o, QStringLiteral("color"), kDefaultColor);
    // width, opacity, fontScale, t and drawDuration fall back to the member initialisers already
    // held by the fresh item.
    item.width = json::decode(o, QStringLiteral("width"), item.width);
    item.opacity = json::decode(o, QStringLiteral("opacity"), item.opacity);
    // Optional keys stay empty when absent instead of taking a default.
    item.text = json::decodeIfPresent<QString>(o, QStringLiteral("text"));
    item.fontScale = json::decode(o, QStringLiteral("fontScale"), item.fontScale);
    item.t = json::decode(o, QStringLiteral("t"), item.t);
    item.drawDuration = json::decode(o, QStringLiteral("drawDuration"), item.drawDuration);
    item.end = json::decodeIfPresent<double>(o, QStringLiteral("end"));
    item.sourceID = json::decodeIfPresent<QUuid>(o, QStringLiteral("sourceID"));
    return item;
}

QJsonValue LiveAnnotationItem::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("id"), id);
    json::put(o, QStringLiteral("kind"), kind);
    json::put(o, QStringLiteral("points"), points);
    json::put(o, QStringLiteral("color"), color);
    json::put(o, QStringLiteral("width"), width);
    json::put(o, QStringLiteral("opacity"), opacity);
    json::put(o, QStringLiteral("text"), text);
    json::put(o, QStringLiteral("fontScale"), fontScale);
    json::put(o, QStringLiteral("t"), t);
    json::put(o, QStringLiteral("drawDuration"), drawDuration);
    json::put(o, QStringLiteral("end"), end);
    json::put(o, QStringLiteral("sourceID"), sourceID);
    return o;
}

}  // namespace rendivo

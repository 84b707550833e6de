/*
 * Gives each whiteboard item a bounding frame and finds the item under a point. itemFrame picks
 * the frame by payload kind and measures texts through textFrame; topmostItem walks the list from
 * its end, so the item latest in list order wins, testing the grown frame for images, rectangles
 * and texts and the distance to the shaft for arrows.
 */
#include "whiteboard/WhiteboardItemGeometry.h"

#include "render/SharedDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rendivo {

namespace {

// What the measure gives for a layout without a line: nothing, plus 2.
constexpr double kEmptyLayoutSide = 2;

// Normalising first lets a frame with negative width or height still cover its area; the half-open
// test means a 10-wide frame at x 0 with tolerance 0 accepts x 0 but not x 10.
bool frameContains(const QRectF& frame, const QPointF& point, double tolerance) {
    const QRectF grown = frame.normalized().adjusted(-tolerance, -tolerance, tolerance, tolerance);
    return point.x() >= grown.left() && point.x() < grown.right() && point.y() >= grown.top()
        && point.y() < grown.bottom();
}

bool isHit(const WhiteboardItem& item, const QPointF& point, double tolerance) {
    // The arrow's own width counts in full on each side of the shaft, not half of it.
    if (const auto* arrow = item.arrow())
        return distanceToSegment(point, arrow->start, arrow->end) <= arrow->width + tolerance;
    return frameContains(itemFrame(item), point, tolerance);
}

}  // namespace

QRectF textFrame(const WhiteboardText& text) {
    // A non-finite size skips measuring; the NaN frame then fails every containment test, since
    // comparisons with NaN are false.
    if (!std::isfinite(text.fontSize)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return QRectF(text.origin, QSizeF(nan, nan));
    }
    const QString shown = text.text.isEmpty() ? QStringLiteral("Text") : text.text;
    const std::optional<QSizeF> measured = measuredTextSize(whiteboardAttributedText(shown, Qt::black, text.fontSize));
    return QRectF(text.origin, measured.value_or(QSizeF(kEmptyLayoutSide, kEmptyLayoutSide)));
}

QRectF itemFrame(const WhiteboardItem& item) {
    if (const auto* image = item.image())
        return image->frame;
    if (const auto* rectangle = item.rectangle())
        return rectangle->frame;
    if (const auto* arrow = item.arrow()) {
        const QPointF a = arrow->start, b = arrow->end;
        // Start (5,8) and end (1,2) give x 1, y 2, width 4, height 6; a horizontal arrow gives a
        // box of zero height.
        return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    }
    return textFrame(*item.text());
}

std::optional<WhiteboardItem> topmostItem(const QPointF& point, const QList<WhiteboardItem>& items,
                                          double tolerance) {
    // Reverse iterators make the scan start at the last item; the hit is returned as a copy.
    const auto hit = std::find_if(items.crbegin(), items.crend(),
                                  [&](const WhiteboardItem& item) { return isHit(item, point, tolerance); });
    if (hit == items.crend())
        return std::nullopt;
    return *hit;
}

}  // namespace rendivo

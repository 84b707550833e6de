/*
 * Maps recorded screen fractions into output pixels with a bottom-left origin, through the content
 * box and the zoom window, or onto the whiteboard panel.
 */
#include "render/FrameGeometry.h"

#include "render/BottomLeftCoordinates.h"

namespace rendivo {

QPointF FrameGeometry::mapPoint(NormalizedPoint point) const {
    // With the whole output as content box, x0 0.25 and zw 0.5 on a 1920-wide output, x 0.5 maps
    // to (0.5 − 0.25) / 0.5 × 1920 = 960; y is flipped by subtracting from H.
    const double x = ((point.x * contentBox.width() + contentBox.x()) - x0) / zw * width;
    const double y = height - ((point.y * contentBox.height() + contentBox.y()) - y0) / zw * height;
    return QPointF(x, y);
}

QPointF FrameGeometry::mapToFrame(NormalizedPoint point) const {
    const NormalizedRect& v = whiteboard.visibleRegion;
    const bool inside = point.x >= v.x && point.x <= v.x + v.width && point.y >= v.y && point.y <= v.y + v.height;
    if (!whiteboard.shown || !inside || !(v.width > 0) || !(v.height > 0))
        return mapPoint(point);
    const QRectF& panel = whiteboard.panel;
    return QPointF(panel.left() + panel.width() * (point.x - v.x) / v.width,
                   panel.top() + panel.height() - panel.height() * (point.y - v.y) / v.height);
}

QPointF FrameGeometry::imagePoint(QPointF bottomLeft) const {
    return rendivo::imagePoint(bottomLeft, height);
}

QRectF FrameGeometry::imageRect(const QRectF& bottomLeft) const {
    return rendivo::imageRect(bottomLeft, height);
}

}  // namespace rendivo

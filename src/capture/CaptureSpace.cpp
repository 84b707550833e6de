/*
 * Turns points and rectangles into fractions of the captured frame, where y 0 is the top edge.
 * Display frames share the points' bottom-left, y-up space. For a window, the point's y is first
 * flipped against the primary screen's height, because window frames use a top-left origin. A
 * frame without area yields the centre point or the whole rectangle.
 */
#include "capture/CaptureSpace.h"

namespace rendivo {

namespace {
bool hasArea(const QRectF& frame) {
    return frame.width() > 0 && frame.height() > 0;
}
}  // namespace

NormalizedPoint CaptureSpace::normalizedPoint(const QPointF& point, double primaryScreenHeight) const {
    if (!hasArea(m_frame))
        return {0.5, 0.5};
    const double x = (point.x() - m_frame.x()) / m_frame.width();
    if (m_kind == Kind::display)
        return {x, 1 - (point.y() - m_frame.y()) / m_frame.height()};
    // H − y turns the bottom-left y into the top-left y of window bounds.
    return {x, ((primaryScreenHeight - point.y()) - m_frame.y()) / m_frame.height()};
}

NormalizedRect CaptureSpace::normalizedRect(const QRectF& rect, double primaryScreenHeight) const {
    if (!hasArea(m_frame))
        return {0, 0, 1, 1};
    NormalizedRect result;
    result.x = (rect.x() - m_frame.x()) / m_frame.width();
    // In y-up space the rectangle's top edge is its maximum y. With a display frame at y 0 that is
    // 1000 high, a rectangle at y 600 that is 200 high gets 1 − 0.8 = 0.2.
    const double rectMaxY = rect.y() + rect.height();
    if (m_kind == Kind::display)
        result.y = 1 - (rectMaxY - m_frame.y()) / m_frame.height();
    else
        result.y = (primaryScreenHeight - rectMaxY - m_frame.y()) / m_frame.height();
    result.width = rect.width() / m_frame.width();
    result.height = rect.height() / m_frame.height();
    return result;
}

}  // namespace rendivo

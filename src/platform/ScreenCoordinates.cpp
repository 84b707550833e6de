/*
 * Converts rectangles between Qt's top-left global coordinates and the bottom-left convention by
 * reflecting y across the primary screen and measuring x from its left edge.
 */
#include "platform/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace rendivo {

QRect ScreenCoordinates::primaryGeometry() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->geometry() : QRect();
}

QRectF ScreenCoordinates::toBottomLeft(const QRectF& rect, const QRectF& primaryGeometry) {
    if (primaryGeometry.isEmpty())
        return rect;
    // With a primary screen of (0,0,1920,1080), a rectangle at y 100 and 50 high ends at y 150, so
    // its bottom-left y is 1080 − 150 = 930.
    return {rect.x() - primaryGeometry.x(), primaryGeometry.y() + primaryGeometry.height() - rect.y() - rect.height(),
            rect.width(), rect.height()};
}

QRectF ScreenCoordinates::fromBottomLeft(const QRectF& rect, const QRectF& primaryGeometry) {
    if (primaryGeometry.isEmpty())
        return rect;
    // The same reflection: it is its own inverse once the offset is put back.
    return {rect.x() + primaryGeometry.x(), primaryGeometry.y() + primaryGeometry.height() - rect.y() - rect.height(),
            rect.width(), rect.height()};
}

}  // namespace rendivo

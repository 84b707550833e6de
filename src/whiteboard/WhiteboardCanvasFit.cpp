/*
 * Computes where the whiteboard canvas lies in a container, keeping its aspect ratio, and where
 * the whiteboard window goes on a screen, converting between Qt's top-left origin and a
 * bottom-left origin through ScreenCoordinates.
 */
#include "whiteboard/WhiteboardCanvasFit.h"

#include "platform/ScreenCoordinates.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// The window's share of the visible width and height, and its upward shift as a share of the
// visible height.
constexpr double kWindowShare = 0.82;
constexpr double kWindowRaise = 0.03;

}  // namespace

QRectF fitCanvas(QSizeF canvasSize, QSizeF containerSize) {
    const double w = canvasSize.width();
    const double h = canvasSize.height();
    const double containerWidth = containerSize.width();
    const double containerHeight = containerSize.height();
    // Written so that a NaN fails as well as zero and negatives.
    if (!(w > 0) || !(h > 0) || !(containerWidth > 0) || !(containerHeight > 0))
        return {};
    // Clamped to at least 1, so a container no larger than its two margins still gives a positive
    // area.
    const double availableWidth = std::max(containerWidth - 2 * kCanvasMargin, 1.0);
    const double availableHeight = std::max(containerHeight - 2 * kCanvasMargin, 1.0);
    QSizeF size;
    // Picks the side that binds first. E.g. a 1600×900 canvas in a 1000×1000 container has 976×976
    // available. 900 × 976 / 1600 = 549 fits, so the size is 976×549 at x 12 and y 225.5, which
    // rounds to 226.
    if (h * availableWidth / w > availableHeight)
        size = QSizeF(w * availableHeight / h, availableHeight);
    else
        size = QSizeF(availableWidth, h * availableWidth / w);
    const double x = (containerWidth - size.width()) / 2;
    const double y = (containerHeight - size.height()) / 2;
    // std::round rounds halves away from zero.
    return {std::round(x), std::round(y), std::round(size.width()), std::round(size.height())};
}

QRectF whiteboardWindowFrame(const QRectF& visibleFrame) {
    const double width = kWindowShare * visibleFrame.width();
    const double height = kWindowShare * visibleFrame.height();
    const QPointF centre = visibleFrame.center();
    // With the origin at the bottom left, a larger y is higher, so adding the raise moves the
    // window up.
    return {centre.x() - width / 2, centre.y() - height / 2 + kWindowRaise * visibleFrame.height(), width, height};
}

QRectF whiteboardWindowGeometry(const QRectF& availableGeometry, const QRectF& primaryGeometry) {
    // Converted to bottom-left coordinates, framed, then converted back, so the raise also moves
    // the window upwards in Qt's coordinates.
    const QRectF visibleFrame = ScreenCoordinates::toBottomLeft(availableGeometry, primaryGeometry);
    return ScreenCoordinates::fromBottomLeft(whiteboardWindowFrame(visibleFrame), primaryGeometry);
}

}  // namespace rendivo

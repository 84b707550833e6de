#pragma once

#include <QRectF>
#include <QSizeF>

namespace rendivo {

// Where the whiteboard's canvas lies in a container of `containerSize`
// (view points, origin top left): as large as the canvas's aspect ratio
// allows within a margin of kCanvasMargin on every side, centred in the
// whole container, each of x, y, width and height rounded to a whole number
// (halves away from zero). The zero rectangle when any of the four numbers
// is not greater than 0 or not a number. Pure.
inline constexpr double kCanvasMargin = 12;

QRectF fitCanvas(QSizeF canvasSize, QSizeF containerSize);

// The whiteboard window's frame on a screen whose visible frame (the
// available area) is `visibleFrame`, both with the origin at the bottom left
// and y growing upwards: 0.82 of the visible width and height, centred and
// raised by 3 % of the visible height. Unrounded. Pure.
QRectF whiteboardWindowFrame(const QRectF& visibleFrame);

// The same frame in Qt's global coordinates (origin top left), for a screen
// whose available geometry is `availableGeometry` and a primary screen of
// `primaryGeometry`, both in Qt's coordinates. Unrounded. Pure.
QRectF whiteboardWindowGeometry(const QRectF& availableGeometry, const QRectF& primaryGeometry);

}  // namespace rendivo

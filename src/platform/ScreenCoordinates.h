#pragma once

#include <QRect>
#include <QRectF>

namespace rendivo {

// Screen rectangles in the convention the recorded pointer and the saved
// panel places use: origin at the bottom left of the primary screen, y
// growing upwards, in Qt's logical pixels. Qt's own global rectangles have
// their origin at the top left of the virtual desktop with y growing
// downwards. An empty primary geometry (no screen) leaves rectangles as
// they are. GUI thread for `primaryGeometry`; the conversions are pure.
class ScreenCoordinates {
public:
    // The primary screen's geometry in Qt's global coordinates; empty when
    // there is no screen.
    static QRect primaryGeometry();

    static QRectF toBottomLeft(const QRectF& rect, const QRectF& primaryGeometry);
    static QRectF fromBottomLeft(const QRectF& rect, const QRectF& primaryGeometry);
};

}  // namespace rendivo

#pragma once

// Where things lie in one rendered frame: the output size, the box the
// unzoomed screen occupies, the zoom window, and where the whiteboard panel
// was placed. Computed fresh for every frame by FrameRenderer and handed to
// each layer.
//
// Recorded positions are fractions of the captured screen with the origin at
// the top left; the mapped output points are pixels with the origin at the
// bottom left (imagePoint/imageRect turn them into QImage coordinates).

#include "model/NormalizedPoint.h"
#include "model/NormalizedRect.h"

#include <QPointF>
#include <QRectF>

namespace rendivo {

struct FrameGeometry {
    double width = 0;   // W, output pixels
    double height = 0;  // H
    // Where the unzoomed screen lies, as fractions of W and H (bx, by, bw,
    // bh); the whole output when there is no screen frame.
    QRectF contentBox{0, 0, 1, 1};
    // The visible part of the unzoomed output, fractions with the origin at
    // the top left; square in fractions.
    double x0 = 0;
    double y0 = 0;
    double zw = 1;

    struct WhiteboardPlacement {
        bool shown = false;
        NormalizedRect visibleRegion;  // on the recorded screen (vx, vy, vw, vh)
        QRectF panel;                  // output pixels, bottom-left origin
    };
    // Set by the whiteboard layer when it draws the panel.
    WhiteboardPlacement whiteboard;

    // Where the zoomed screen shows a recorded position.
    QPointF mapPoint(NormalizedPoint point) const;
    // Onto the whiteboard panel when it is shown and the point lies in its
    // visible region (edges included), else mapPoint.
    QPointF mapToFrame(NormalizedPoint point) const;

    // Bottom-left output geometry as QImage coordinates of this frame.
    QPointF imagePoint(QPointF bottomLeft) const;
    QRectF imageRect(const QRectF& bottomLeft) const;
};

}  // namespace rendivo

#pragma once

// Draws one live annotation mark into a QPainter, revealed up to a fraction,
// so that the live overlay during a take, the preview and the exported movie
// show marks alike. The frame renderer calls it for every mark visible at a
// frame's time; the live overlay includes this header and calls it for every
// mark on its canvas.
//
// Stateless; may run on any thread with its own painter. The painter's state
// is not saved or restored (pen, brush and hints it sets stay set), except
// around the highlighter and text.

#include "model/LiveAnnotationItem.h"
#include "model/NormalizedPoint.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;

namespace rendivo {

// Whether an empty text mark shows the grey "Text" in its place. Only the
// mark being typed on the live overlay does: an empty text in the preview or
// an export is a text its author emptied, and shows nothing.
enum class TextPlaceholder { none, shown };

class LiveAnnotationRenderer {
public:
    // Where a recorded point lies on the painter's device (y down: the
    // caller maps (x, y) to (x · W, y · H) or through its zoom).
    using PointMapping = std::function<QPointF(NormalizedPoint)>;

    // `fraction` 0…1 reveals strokes and arrows along their length (1 and
    // above draw the whole mark, 0 and below nothing); `referenceLength` is
    // the length in device units that `width` and `fontScale` are fractions of.
    // Returns a rectangle holding everything it painted (empty for nothing),
    // so that a caller reusing its picture clears and copies only that.
    static QRectF draw(const LiveAnnotationItem& item, const PointMapping& mapping, QPainter& painter, double fraction,
                       double referenceLength, TextPlaceholder placeholder = TextPlaceholder::none);

    // The leading part of the polyline covering `fraction` of its length;
    // the points unchanged for a fraction of 1 or more, fewer than two
    // points or a length of 0.
    static std::vector<QPointF> trimPolyline(const std::vector<QPointF>& points, double fraction);

    // The reveal fraction at `time` shared by every caller.
    static double revealFraction(const LiveAnnotationItem& item, double time);
};

}  // namespace rendivo

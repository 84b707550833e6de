#pragma once

#include "model/NormalizedPoint.h"
#include "model/NormalizedRect.h"

#include <QPointF>
#include <QRectF>

namespace rendivo {

// The screen area that normalised positions of a take refer to: a whole
// display or one window. Screen positions are in points.
//
// A display carries its frame with the origin at the bottom left of the
// primary screen and y growing upwards (the coordinates of the pointer); a
// window carries its bounds as window lists give them, with the origin at
// the top left of the primary screen and y growing downwards. The primary
// screen's height H ties the two together.
class CaptureSpace {
public:
    enum class Kind { display, window };

    static CaptureSpace display(const QRectF& cocoaFrame) { return CaptureSpace(Kind::display, cocoaFrame); }
    static CaptureSpace window(const QRectF& cgFrame) { return CaptureSpace(Kind::window, cgFrame); }

    Kind kind() const { return m_kind; }
    // The display's bottom-left frame or the window's top-left bounds.
    const QRectF& frame() const { return m_frame; }

    // A bottom-left screen point as a fraction of the area, from its top
    // left; (0.5, 0.5) for an area without width or height. Not clamped:
    // a point outside the area gives values outside 0…1.
    NormalizedPoint normalizedPoint(const QPointF& point, double primaryScreenHeight) const;
    // A bottom-left screen rectangle as fractions of the area; (0, 0, 1, 1)
    // for an area without width or height. Not clamped.
    NormalizedRect normalizedRect(const QRectF& rect, double primaryScreenHeight) const;

    bool operator==(const CaptureSpace&) const = default;

private:
    CaptureSpace(Kind kind, const QRectF& frame) : m_kind(kind), m_frame(frame) {}

    Kind m_kind;
    QRectF m_frame;
};

}  // namespace rendivo

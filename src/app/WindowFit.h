#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace rendivo {

// Where a top-level window goes so that all of it, with its frame, can be
// reached within `available` (a screen's available area).
struct WindowFit {
    QPoint framePosition;
    QSize contentSize;

    // The content no larger than the area leaves inside `frame`, never below
    // `minimumSize`; a frame that then reaches past the area's right or
    // bottom edge moves up and left into it, one past its left or top edge
    // right and down. A window that fits keeps its place and size.
    static WindowFit within(const QRect& available, QPoint framePosition, QSize contentSize, const QMargins& frame,
                            QSize minimumSize);
};

}  // namespace rendivo

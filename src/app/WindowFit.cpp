#include "app/WindowFit.h"

#include <algorithm>

namespace rendivo {

WindowFit WindowFit::within(const QRect& available, QPoint framePosition, QSize contentSize, const QMargins& frame,
                            QSize minimumSize) {
    const QSize fitted = contentSize.boundedTo(available.size().shrunkBy(frame)).expandedTo(minimumSize);
    const QRect framed(framePosition, fitted.grownBy(frame));
    // The left and top edges win over the right and bottom ones: a window
    // larger than the area keeps its title bar and its left side in reach.
    const int x = std::max(available.left(), std::min(framed.left(), available.right() + 1 - framed.width()));
    const int y = std::max(available.top(), std::min(framed.top(), available.bottom() + 1 - framed.height()));
    return {QPoint(x, y), fitted};
}

}  // namespace rendivo

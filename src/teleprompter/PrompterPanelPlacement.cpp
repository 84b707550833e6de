#include "teleprompter/PrompterPanelPlacement.h"

namespace rendivo {

namespace {

constexpr double kSavedOriginTolerance = 40;
constexpr double kTopGap = 24;

}  // namespace

QPointF prompterPanelOrigin(const std::optional<QPointF>& savedOrigin, const QRectF& visibleFrame,
                            const QSizeF& panelSize) {
    if (savedOrigin) {
        const QRectF grown = visibleFrame.adjusted(-kSavedOriginTolerance, -kSavedOriginTolerance,
                                                   kSavedOriginTolerance, kSavedOriginTolerance);
        // Written as comparisons, not QRectF::contains, so that the far
        // edges count and a NaN falls outside.
        const double x = savedOrigin->x();
        const double y = savedOrigin->y();
        if (x >= grown.left() && x <= grown.right() && y >= grown.top() && y <= grown.bottom())
            return *savedOrigin;
    }
    // y grows upwards: the frame's top is its largest y.
    const double top = visibleFrame.y() + visibleFrame.height();
    return {visibleFrame.center().x() - panelSize.width() / 2, top - panelSize.height() - kTopGap};
}

}  // namespace rendivo

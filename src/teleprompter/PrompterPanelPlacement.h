#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace rendivo {

// Where a hidden prompter panel opens, all in bottom-left screen
// coordinates (see ScreenCoordinates): the presenter's saved origin (the
// panel's bottom-left corner) when it lies inside the screen's visible
// frame grown by 40 on every side, edges included, so a panel pushed a
// little off screen comes back where it was; otherwise, as for an origin
// from a display no longer attached or one that is not a number, the top
// centre, 24 below the frame's top.
QPointF prompterPanelOrigin(const std::optional<QPointF>& savedOrigin, const QRectF& visibleFrame,
                            const QSizeF& panelSize);

}  // namespace rendivo

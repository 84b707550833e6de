/*
 * Stops a press that closes an anchored popup from being replayed onto its anchor, by flagging the
 * popup when that press lands on the anchor.
 */
#include "app/PopupAnchor.h"

#include <QMouseEvent>
#include <QWidget>

namespace rendivo {

void keepPressFromReopening(QWidget& popup, const QWidget* anchor, const QMouseEvent& event) {
    if (!anchor || popup.rect().contains(event.position().toPoint()))
        return;
    // The anchor's rectangle in global coordinates, so it can be compared with the press's global
    // position.
    const QRect area(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    if (area.contains(event.globalPosition().toPoint()))
        popup.setAttribute(Qt::WA_NoMouseReplay);
}

}  // namespace rendivo

/*
 * Shows content in a frameless popup window that deletes itself on close and paints the bar's
 * surface behind it. open sizes the popup to its content; placement then puts it above the
 * anchor's centre, or below the anchor, and clamps it into the screen's available area.
 * resizeEvent repeats the placement while the popup is visible.
 */
#include "recording_ui/HUDPopover.h"

#include "app/PopupAnchor.h"
#include "recording_ui/HUDSurface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace rendivo {

namespace {

// Room between the anchor and the popup.
constexpr int kGap = 6;

}  // namespace

HUDPopover::HUDPopover(QWidget* anchor) : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    if (anchor)
        setPalette(anchor->palette());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The fixed-size constraint sizes the popup to its content's hint, which adjustSize in open
    // relies on.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void HUDPopover::setContent(QWidget* content) { layout()->addWidget(content); }

QPoint HUDPopover::placement(const QRect& anchor, const QSize& size, const QRect& available) {
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.top() - kGap - size.height();
    // Example: anchor top 100, popup height 80 and gap 6 give y 14; with the available top at 20
    // that is too high, so y becomes the anchor's bottom + 7.
    if (y < available.top())
        y = anchor.bottom() + 1 + kGap;
    if (available.isValid()) {
        // std::max keeps the clamp's upper bound at least its lower one, so a popup wider than the
        // screen starts at the screen's left edge.
        x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
        y = std::min(y, std::max(available.top(), available.bottom() + 1 - size.height()));
    }
    return {x, y};
}

void HUDPopover::open() {
    adjustSize();
    place();
    show();
}

void HUDPopover::place() {
    if (!m_anchor)
        return;
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QScreen* screen = m_anchor->screen();
    move(placement(anchor, size(), screen ? screen->availableGeometry() : QRect()));
}

void HUDPopover::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (isVisible())
        place();
}

void HUDPopover::mousePressEvent(QMouseEvent* event) {
    keepPressFromReopening(*this, m_anchor, *event);
    QFrame::mousePressEvent(event);
}

void HUDPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    HUDSurface::paintSurface(painter, QRectF(rect()), 10);
}

}  // namespace rendivo

#include "moc_HUDPopover.cpp"

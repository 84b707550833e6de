/*
 * Draws an icon-only button as a rounded square with a centred symbol, and counts a click only
 * inside that rounded square. The symbol and all colours are read when painting, so setSystemImage
 * needs only a repaint.
 */
#include "app/RendivoIconButtonLabel.h"

#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace rendivo {

RendivoIconButtonLabel::RendivoIconButtonLabel(const QString& systemImage, qreal side, QWidget* parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_side(side) {
    // The size is fixed once from the side, rounded to whole pixels: a side of 27.6 gives a 28 ×
    // 28 button that never resizes.
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
}

void RendivoIconButtonLabel::setSystemImage(const QString& systemImage) {
    m_systemImage = systemImage;
    update();
}

QSize RendivoIconButtonLabel::sizeHint() const {
    const int side = qRound(m_side);
    return {side, side};
}

void RendivoIconButtonLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    paintRendivoShape(painter, QRectF(rect()), kCornerRadius, RendivoPalette::controlFill(this));
    // Half the side, at least one pixel: a side of 28 gives a 14 px symbol drawn at offset 7, 7.
    const int symbolSide = std::max(1, qRound(m_side / 2));
    const QPixmap symbol =
        RendivoSymbols::pixmap(m_systemImage, symbolSide, RendivoPalette::secondaryText(this), devicePixelRatioF());
    painter.drawPixmap(QPoint((width() - symbolSide) / 2, (height() - symbolSide) / 2), symbol);
}

bool RendivoIconButtonLabel::hitButton(const QPoint& pos) const {
    // A click in a corner outside the rounded shape does not press the button.
    return rendivoRoundedShape(QRectF(rect()), kCornerRadius).contains(QPointF(pos));
}

}  // namespace rendivo

#include "moc_RendivoIconButtonLabel.cpp"

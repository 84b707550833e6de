/*
 * A rounded-rectangle button whose whole appearance is one Look value. setLook ignores a Look
 * equal to the current one; otherwise it copies the text into the button, asks for a new layout
 * and repaints. sizeHint and paintEvent measure the content the same way, so the drawing centres
 * exactly what the hint sized.
 */
#include "recording_ui/HUDCapsule.h"

#include "app/RendivoSymbols.h"
#include "recording_ui/HUDMetrics.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rendivo {

HUDCapsule::HUDCapsule(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HUDCapsule::setLook(const Look& look) {
    if (look == m_look)
        return;
    m_look = look;
    setText(look.text);
    updateGeometry();
    update();
}

QFont HUDCapsule::textFont() const {
    return HUDMetrics::font(font(), m_look.textSize, m_look.textWeight);
}

QSize HUDCapsule::sizeHint() const {
    int contentWidth = m_look.symbolSide;
    int contentHeight = m_look.symbolSide;
    if (!m_look.text.isEmpty()) {
        const QFontMetrics metrics(textFont());
        // With text the content is symbol, spacing, then text width, and the taller of symbol and
        // text line sets the height.
        contentWidth += m_look.spacing + metrics.horizontalAdvance(m_look.text);
        contentHeight = std::max(contentHeight, metrics.height());
    }
    // With the defaults and no text: 11 + 2 × 9 = 29 wide and 11 + 2 × 5 = 21 tall.
    return {contentWidth + 2 * m_look.horizontalPadding, contentHeight + 2 * m_look.verticalPadding};
}

void HUDCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, m_look.fill);

    // The content size is taken from sizeHint, so a widget wider than its hint keeps the
    // symbol-and-text block centred.
    const QSize content = sizeHint() - QSize(2 * m_look.horizontalPadding, 2 * m_look.verticalPadding);
    int x = (width() - content.width()) / 2;
    const QPixmap symbol = RendivoSymbols::pixmap(m_look.symbol, m_look.symbolSide, m_look.ink, devicePixelRatioF());
    painter.drawPixmap(x, (height() - m_look.symbolSide) / 2, symbol);
    if (m_look.text.isEmpty())
        return;
    x += m_look.symbolSide + m_look.spacing;
    painter.setFont(textFont());
    painter.setPen(m_look.ink);
    // The text takes the remaining width from x, left-aligned and vertically centred.
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_look.text);
}

}  // namespace rendivo

#include "moc_HUDCapsule.cpp"

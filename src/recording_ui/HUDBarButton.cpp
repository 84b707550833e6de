/*
 * Implements the recording bar's icon button. Its size comes from Metrics fixed at construction,
 * and setSymbol and setHighlighted repaint only when the value really changes. paintEvent draws at
 * drawnOpacity: an accent-tinted rounded square when highlighted, then the symbol pixmap centred
 * in the ink the highlight picks. When the button has focus, it also draws a ring at full opacity.
 */
#include "recording_ui/HUDBarButton.h"

#include "app/PopupAccessibility.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"

#include <QPainter>
#include <QPainterPath>

namespace rendivo {

HUDBarButton::HUDBarButton(const QString& symbol, const QString& helpText, QWidget* parent)
    : HUDBarButton(symbol, helpText, Metrics{}, parent) {}

HUDBarButton::HUDBarButton(const QString& symbol, const QString& helpText, Metrics metrics, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_metrics(metrics) {
    // Before the name: the name makes the accessible interface.
    makePopupsAccessible(*this);
    setHelpText(helpText);
    // No focus by default, so the focus ring in paintEvent appears only where a surface changes
    // this policy.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // Fixed to the metrics' side, matching sizeHint, so layouts cannot stretch the square.
    setFixedSize(m_metrics.side, m_metrics.side);
}

void HUDBarButton::setHelpText(const QString& helpText) {
    setToolTip(helpText);
    setAccessibleName(helpText);
}

void HUDBarButton::setSymbol(const QString& symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void HUDBarButton::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void HUDBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QColor accent = RendivoPalette::accent(this);
    if (m_highlighted) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, RendivoPalette::withOpacity(accent, m_metrics.highlightOpacity));
    }
    const QColor ink = m_highlighted ? accent : RendivoPalette::primaryText(this);
    const int symbolSide = m_metrics.symbolSide;
    const QPixmap symbol = RendivoSymbols::pixmap(m_symbol, symbolSide, ink, devicePixelRatioF());
    // Centred by integer division: in the default 30 px frame the 15 px symbol starts at (7, 7).
    painter.drawPixmap((width() - symbolSide) / 2, (height() - symbolSide) / 2, symbol);
    if (hasFocus()) {
        // Only where a surface lets its buttons take keyboard focus.
        painter.setOpacity(1.0);
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel so the 1 px pen falls inside the widget instead of being clipped
        // at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
}

}  // namespace rendivo

#include "moc_HUDBarButton.cpp"

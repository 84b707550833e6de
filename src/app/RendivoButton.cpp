/*
 * Paints a QPushButton in its style's look, blending the rest, hover and press looks by the
 * progress of two state animations and shrinking the drawing about its centre while pressed. The
 * hover animation follows the widget's hover, and the press one is driven from pressed and
 * released. Size hints come from the style's font and padding plus an optional square symbol as
 * tall as the font's line height. Painting centres the symbol and label as one group and elides
 * the label when it does not fit. The focus ring shows only when focus came by Tab or Backtab.
 */
#include "app/RendivoButton.h"

#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoStateAnimation.h"
#include "app/RendivoStyleFlags.h"
#include "app/RendivoSymbols.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace rendivo {

namespace {

// Gap in pixels between the symbol and the text; it is added only when both are present.
constexpr int kSymbolSpacing = 6;

}  // namespace

RendivoButton::RendivoButton(QWidget* parent)
    : QPushButton(parent),
      m_hover(RendivoStateAnimation::followingHover(this, RendivoButtonStyle::kHoverMs)),
      m_press(new RendivoStateAnimation(this, RendivoButtonStyle::kPressMs)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, [this] { m_press->setTarget(true); });
    connect(this, &QAbstractButton::released, this, [this] { m_press->setTarget(false); });
}

RendivoButton::RendivoButton(const QString& text, RendivoButtonStyle::Role role, RendivoButtonStyle::Size size,
                             QWidget* parent)
    : RendivoButton(parent) {
    setText(text);
    m_style = {role, size};
}

void RendivoButton::setButtonStyle(const RendivoButtonStyle& style) {
    // An equal style returns early, skipping the relayout and repaint.
    if (style == m_style)
        return;
    m_style = style;
    updateGeometry();
    update();
}

void RendivoButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

bool RendivoButton::isHovered() const { return m_hover->target(); }

RendivoButtonStyle::State RendivoButton::state(bool hovered, bool pressed) const {
    return {.hovered = hovered,
            .pressed = pressed,
            .enabled = isEnabled(),
            .increasedContrast = RendivoStyleFlags::increasedContrast()};
}

RendivoButtonStyle::Look RendivoButton::currentLook() const {
    // Uses the hover target and isDown() rather than eased progress, so this is the look the
    // easing is heading towards.
    return m_style.look(state(m_hover->target(), isDown()), palette());
}

QSize RendivoButton::sizeHint() const {
    const QFontMetrics metrics(m_style.font(font()));
    int width = textWidth(text());
    if (!m_symbol.isEmpty())
        width += metrics.height() + (text().isEmpty() ? 0 : kSymbolSpacing);
    const QMargins pad = m_style.padding();
    return {width + pad.left() + pad.right(), metrics.height() + pad.top() + pad.bottom()};
}

QSize RendivoButton::minimumSizeHint() const { return sizeHint(); }

void RendivoButton::paintEvent(QPaintEvent*) {
    const qreal hover = m_hover->progress();
    const qreal press = m_press->progress();
    const RendivoButtonStyle::Look rest = m_style.look(state(false, false), palette());
    const RendivoButtonStyle::Look hovered = m_style.look(state(true, false), palette());
    // The pressed look keeps the current hover target, so a hovered press blends towards the
    // hovered-and-pressed look.
    const RendivoButtonStyle::Look pressed = m_style.look(state(m_hover->target(), true), palette());
    // Press is blended over the hover blend: with hover at 1 and press at 0.5 the fill lies
    // halfway between the hovered and pressed fills.
    const QColor fill = mixColors(mixColors(rest.fill, hovered.fill, hover), pressed.fill, press);
    const QColor label = mixColors(mixColors(rest.label, hovered.label, hover), pressed.label, press);
    const RendivoButtonStyle::Look now = currentLook();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(now.opacity);
    const QPointF centre = QRectF(rect()).center();
    // Scale runs from 1 at press 0 to kPressedScale at press 1; with 0.985, a press of 0.5 gives
    // 0.9925. Translating to the centre and back makes the shrink happen about the centre.
    const qreal scale = 1.0 - (1.0 - RendivoButtonStyle::kPressedScale) * press;
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const QRectF shape(rect());
    paintRendivoShape(painter, shape, RendivoButtonStyle::kCornerRadius, fill, now.border);
    // m_keyboardFocus is reset on every focus-in, so focus gained by a click shows no ring.
    if (m_keyboardFocus && hasFocus()) {
        painter.setPen(QPen(RendivoPalette::withOpacity(RendivoPalette::accent(this), 0.6), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rendivoRoundedShape(shape.adjusted(1, 1, -1, -1), RendivoButtonStyle::kCornerRadius - 1));
    }

    const QFont labelFont = m_style.font(font());
    const QFontMetrics metrics(labelFont);
    const QRect content = rect().marginsRemoved(m_style.padding());
    const int symbolSide = m_symbol.isEmpty() ? 0 : metrics.height();
    // For example, a 16 px symbol with text takes 22 px, and a symbol with no text takes 16 px.
    const int symbolSpace = symbolSide > 0 && !text().isEmpty() ? symbolSide + kSymbolSpacing : symbolSide;
    const int room = std::max(0, content.width() - symbolSpace);
    // The label is elided only when its measured width exceeds the room left after the symbol, and
    // that room never goes below zero.
    const QString shown = textWidth(text()) <= room ? text() : metrics.elidedText(text(), Qt::ElideRight, room);
    const int total = symbolSpace + textWidth(shown);
    // x is the left edge of the symbol and label taken together, centred on the button.
    int x = rect().center().x() - total / 2 + 1;
    if (symbolSide > 0) {
        const QPixmap symbolImage = RendivoSymbols::pixmap(m_symbol, symbolSide, label, devicePixelRatioF());
        painter.drawPixmap(QPoint(x, rect().center().y() - symbolSide / 2 + 1), symbolImage);
        x += symbolSpace;
    }
    painter.setFont(labelFont);
    painter.setPen(label);
    painter.drawText(QRect(x, rect().top(), total - symbolSpace + 1, rect().height()), Qt::AlignVCenter | Qt::AlignLeft,
                     shown);
}

int RendivoButton::textWidth(const QString& label) const {
    // Whole pixels up, so that a label measured for the size hint always fits.
    return int(std::ceil(QFontMetricsF(m_style.font(font())).horizontalAdvance(label)));
}

// Presses in the corners outside the rounded shape miss the button.
bool RendivoButton::hitButton(const QPoint& pos) const {
    return rendivoRoundedShape(QRectF(rect()), RendivoButtonStyle::kCornerRadius).contains(QPointF(pos));
}

void RendivoButton::focusInEvent(QFocusEvent* event) {
    // Only Tab or Backtab sets the flag; any other reason, such as a mouse click, clears it.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QPushButton::focusInEvent(event);
}

void RendivoButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // A font change alters the size hint, so the layout is asked to query it again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

}  // namespace rendivo

#include "moc_RendivoButton.cpp"

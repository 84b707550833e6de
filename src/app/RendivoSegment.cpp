/*
 * Paints one segment by blending two eased progress values: hover fades the surface fill in, and
 * selection blends the fill toward the accent and the content toward the on-accent colour. The
 * checked state mirrors the selection but changes only through setSelected, since a click leaves
 * it alone; the owning control reacts to clicked and calls setSelected.
 */
#include "app/RendivoSegment.h"

#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoStateAnimation.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace rendivo {

namespace {

constexpr int kSymbolSide = 12;
constexpr int kVerticalPadding = 4;
constexpr int kHoverMs = 120;

}  // namespace

RendivoSegment::RendivoSegment(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent),
      m_title(title),
      m_symbol(symbol),
      m_hover(RendivoStateAnimation::followingHover(this, kHoverMs)),
      m_selection(new RendivoStateAnimation(this, kSelectionMs)) {
    // Checkable, so that screen readers hear the selected state.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    // With a symbol, the title serves only as tooltip and accessible name; otherwise it becomes
    // the button text.
    if (!symbol.isEmpty())
        setToolTip(title);
    else
        setText(title);
}

void RendivoSegment::setSelected(bool selected) {
    setChecked(selected);
    m_selection->setTarget(selected);
    update();
}

// This is the hover target, true from the enter event on, not the eased progress.
bool RendivoSegment::isHovered() const { return m_hover->target(); }

// The control decides the selection, not the click.
void RendivoSegment::nextCheckState() {}

QFont RendivoSegment::contentFont() const {
    // The weight follows the checked state at once, not the eased selection.
    return rendivoFont(RendivoTextStyle::subheadline, font(), isSelected() ? QFont::DemiBold : QFont::Medium);
}

QSize RendivoSegment::sizeHint() const {
    // A symbol segment is 34 × 24: 12 + 18 = 30 is below the minimum width, and the height is 12 +
    // 8 + 4.
    if (!m_symbol.isEmpty())
        return {std::max(kMinimumWidthWithSymbol, kSymbolSide + 2 * 9), kSymbolSide + 2 * kVerticalPadding + 4};
    // Measured in the semibold weight so that selecting does not move the row.
    const QFontMetrics metrics(rendivoFont(RendivoTextStyle::subheadline, font(), QFont::DemiBold));
    // A title 30 px wide gives max(48, 30 + 22) = 52 px.
    return {std::max(kMinimumWidthWithTitle, metrics.horizontalAdvance(m_title) + 2 * 11),
            metrics.height() + 2 * kVerticalPadding};
}

// The minimum equals the ideal size, so a layout never squeezes a segment.
QSize RendivoSegment::minimumSizeHint() const { return sizeHint(); }

void RendivoSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At full selection the fill is the accent whatever the hover; at selection 0.5 it lies
    // halfway, channel by channel, between the hover fill and the accent.
    const QColor hoverFill = RendivoPalette::withOpacity(RendivoPalette::surface(this), m_hover->progress());
    const QColor fill = mixColors(hoverFill, RendivoPalette::accent(this), m_selection->progress());
    paintRendivoShape(painter, QRectF(rect()), kCornerRadius, fill);
    const QColor content =
        mixColors(RendivoPalette::primaryText(this), RendivoPalette::onAccent(this), m_selection->progress());
    if (!m_symbol.isEmpty()) {
        const QPixmap symbol = RendivoSymbols::pixmap(m_symbol, kSymbolSide, content, devicePixelRatioF());
        painter.drawPixmap(QPoint((width() - kSymbolSide) / 2, (height() - kSymbolSide) / 2), symbol);
        return;
    }
    painter.setFont(contentFont());
    painter.setPen(content);
    painter.drawText(rect(), Qt::AlignCenter, m_title);
}

bool RendivoSegment::hitButton(const QPoint& pos) const {
    // Clicks in the corners outside the rounded shape do not count.
    return rendivoRoundedShape(QRectF(rect()), kCornerRadius).contains(QPointF(pos));
}

}  // namespace rendivo

#include "moc_RendivoSegment.cpp"

/*
 * A QLabel that paints its text elided at the right to fit its contents width, while text() stays
 * whole and the tooltip holds the full text given at construction.
 */
#include "app/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace rendivo {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setToolTip(text);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Elides against contentsRect, so margins count; text that fits comes back unchanged.
QString ElidedLabel::displayedText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for the ellipsis alone: the row decides how much more it gets.
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // visualAlignment swaps left and right under a right-to-left layout.
    const int alignment = QStyle::visualAlignment(layoutDirection(), this->alignment()).toInt();
    style()->drawItemText(&painter, contentsRect(), alignment, palette(), isEnabled(), displayedText(),
                          foregroundRole());
}

}  // namespace rendivo

#include "moc_ElidedLabel.cpp"

/*
 * Measures and paints time text with fixed-width digits: digitCell finds the cell width, and
 * tabularWidth and sizeHint size the label from it. paintEvent then draws each character itself
 * instead of letting QLabel lay out the text.
 */
#include "recording_ui/HUDTimeLabel.h"

#include <QPainter>

#include <algorithm>

namespace rendivo {

namespace {

// The widest advance among '0' to '9'; for example, advances of 6 to 8 px give a cell of 8.
int digitCell(const QFontMetrics& metrics) {
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

}  // namespace

HUDTimeLabel::HUDTimeLabel(int minimumTextWidth, QWidget* parent)
    : QLabel(parent), m_minimumTextWidth(minimumTextWidth) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumWidth(minimumTextWidth);
}

int HUDTimeLabel::tabularWidth(const QFontMetrics& metrics, const QString& text) {
    const int cell = digitCell(metrics);
    int width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

QSize HUDTimeLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // The text width plus 2 px, never below the minimum given at construction; minimumSizeHint
    // repeats this so layouts cannot squeeze the label.
    const int textWidth = std::max(m_minimumTextWidth, tabularWidth(metrics, text()) + 2);
    return {textWidth + margins.left() + margins.right(), metrics.height() + margins.top() + margins.bottom()};
}

QSize HUDTimeLabel::minimumSizeHint() const { return sizeHint(); }

void HUDTimeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    const int cell = digitCell(metrics);
    const QRect area = contentsRect();
    const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    int x = area.left();
    for (const QChar c : text()) {
        const int advance = metrics.horizontalAdvance(c);
        if (c.isDigit()) {
            // A narrow digit sits in the middle of its cell: with a cell of 8 and a '1' of 6, it
            // is drawn 1 px in, and the pen still moves 8.
            painter.drawText(QPoint(x + (cell - advance) / 2, baseline), QString(c));
            x += cell;
        } else {
            painter.drawText(QPoint(x, baseline), QString(c));
            x += advance;
        }
    }
}

}  // namespace rendivo

#include "moc_HUDTimeLabel.cpp"

#include "app/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace rendivo {

namespace {

// A wrapping label asks for about this many average characters a line, as
// a word-wrapped QLabel does; the layout gives it the width there is.
constexpr int kPreferredLineCharacters = 40;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setToolTip(text);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setMaximumLineCount(int lines) {
    lines = std::max(lines, 1);
    if (lines == m_maximumLines)
        return;
    m_maximumLines = lines;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(lines > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QStringList ElidedLabel::shownLines(int width) const {
    const QFontMetrics metrics = fontMetrics();
    QString whole = text();
    if (m_maximumLines == 1)
        return {metrics.elidedText(whole, Qt::ElideRight, width)};
    // Layouts ask for the height at the same width many times over.
    if (m_wrapped.width == width && m_wrapped.lineLimit == m_maximumLines && m_wrapped.font == font() &&
        m_wrapped.text == whole)
        return m_wrapped.lines;
    m_wrapped = {whole, font(), width, m_maximumLines, {}};
    whole.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        if (lines.size() == m_maximumLines - 1) {
            // The last line takes the rest of the text, cut where it no longer fits.
            QString rest = whole.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString shown = whole.mid(line.textStart(), line.textLength());
        shown.remove(QChar::LineSeparator);
        lines << shown.trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    m_wrapped.lines = lines;
    return lines;
}

int ElidedLabel::textHeight(int lines) const {
    const QFontMetrics metrics = fontMetrics();
    return (lines - 1) * metrics.lineSpacing() + metrics.height();
}

QString ElidedLabel::displayedText() const { return shownLines(contentsRect().width()).join(QLatin1Char('\n')); }

QSize ElidedLabel::sizeHint() const {
    if (m_maximumLines == 1)
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int horizontal = margins.left() + margins.right();
    const int width = std::min(fontMetrics().horizontalAdvance(text()),
                               kPreferredLineCharacters * fontMetrics().averageCharWidth());
    return {width + horizontal, heightForWidth(width + horizontal)};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for the ellipsis alone: the row decides how much more it gets.
    const QMargins margins = contentsMargins();
    const int height = m_maximumLines == 1 ? QLabel::minimumSizeHint().height()
                                           : textHeight(1) + margins.top() + margins.bottom();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(), height};
}

bool ElidedLabel::hasHeightForWidth() const { return m_maximumLines > 1; }

int ElidedLabel::heightForWidth(int width) const {
    if (m_maximumLines == 1)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right();
    // A scroll area asks at a dozen widths in a row while it decides on its
    // scroll bar, for every label of a long list: a text on one line, or one
    // that would take all the lines there are, is told from its width alone.
    if (m_measured.text != text() || m_measured.font != font()) {
        m_measured.text = text();
        m_measured.font = font();
        m_measured.advance = fontMetrics().horizontalAdvance(m_measured.text);
    }
    const bool breaks = text().contains(QLatin1Char('\n'));
    int lines = 1;
    if (breaks || m_measured.advance > textWidth)
        lines = !breaks && m_maximumLines == 2 ? 2 : int(shownLines(textWidth).size());
    return textHeight(lines) + margins.top() + margins.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int alignment = QStyle::visualAlignment(layoutDirection(), this->alignment()).toInt();
    const QRect area = contentsRect();
    if (m_maximumLines == 1) {
        style()->drawItemText(&painter, area, alignment, palette(), isEnabled(), displayedText(), foregroundRole());
        return;
    }
    // Line under line from the top, each in the label's horizontal alignment.
    const int lineAlignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    const QStringList lines = shownLines(area.width());
    const QFontMetrics metrics = fontMetrics();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect line(area.left(), area.top() + int(i) * metrics.lineSpacing(), area.width(), metrics.height());
        style()->drawItemText(&painter, line, lineAlignment, palette(), isEnabled(), lines[i], foregroundRole());
    }
}

}  // namespace rendivo

#include "moc_ElidedLabel.cpp"

/*
 * Draws and drives one sidebar row. The constructor fixes the title, symbol, count and selection,
 * and the enter and leave events flip the hover flag and repaint. paintEvent hands these values to
 * the static paint(), which any caller can use with its own Look and widget. Drags are accepted
 * only while a drop action is set and the data carries text. dropEvent splits that text with
 * droppedTexts and takes the drop only when the action returns true.
 */
#include "app/SidebarRow.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "app/RendivoSymbols.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>

namespace rendivo {


namespace {
// Side in pixels of the square frame for the symbol; the pixmap is drawn 2 px inside it on each
// side, so at 14 px.
constexpr int kSymbolFrame = 18;
}

QStringList droppedTexts(const QMimeData* data) {
    if (!data || !data->hasText())
        return {};
    // A run of CR and LF counts as one break, so "a\r\n\r\nb\n" gives "a" and "b". A line holding
    // only spaces is not empty and stays.
    return data->text().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

SidebarRow::SidebarRow(const QString& title, const QString& symbol, std::optional<int> count, bool selected,
                       QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_symbol(symbol), m_count(count), m_selected(selected) {
    setObjectName(QStringLiteral("sidebarRow"));
    setText(title);
    setAccessibleName(title);
    if (selected)
        setAccessibleDescription(QStringLiteral("selected"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarRow::setDropAction(DropAction action) {
    m_dropAction = std::move(action);
    // Drops are taken only while an action is set; setting an empty function turns drops off
    // again.
    setAcceptDrops(bool(m_dropAction));
}

int SidebarRow::rowHeight(const QWidget& widget) {
    QFont font = rendivoFont(RendivoTextStyle::subheadline, widget.font());
    font.setWeight(QFont::DemiBold);
    // The semibold weight matches a selected title, so a row keeps its height when selected. The
    // 10 px leaves about 5 above and 5 below the vertically centred text.
    return QFontMetrics(font).height() + 10;
}

QSize SidebarRow::sizeHint() const { return {180, rowHeight(*this)}; }

void SidebarRow::paint(QPainter& painter, const QRectF& box, const Look& look, const QWidget& widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.selected || look.hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.selected ? RendivoPalette::accentSoft(&widget) : RendivoPalette::surface(&widget));
        painter.drawRoundedRect(box, 6, 6);
    }
    const QColor symbolColour =
        look.selected ? RendivoPalette::accent(&widget) : RendivoPalette::secondaryText(&widget);
    // The frame sits 8 px from the left and is centred vertically: in a 28 px high box its top is
    // 5 px down.
    const QRectF symbolBox(box.left() + 8, box.top() + (box.height() - kSymbolFrame) / 2, kSymbolFrame,
                           kSymbolFrame);
    painter.drawPixmap(symbolBox.adjusted(2, 2, -2, -2).toRect(),
                       RendivoSymbols::pixmap(look.symbol, kSymbolFrame - 4, symbolColour, widget.devicePixelRatioF()));

    QFont titleFont = rendivoFont(RendivoTextStyle::subheadline, widget.font());
    titleFont.setWeight(look.selected ? QFont::DemiBold : QFont::Normal);
    const double titleLeft = symbolBox.right() + 8;
    // The count is right-aligned 8 px from the right edge, and the title's right edge moves left
    // by its width plus 4. With a right edge at 172 and a count 12 px wide, the count spans 160 to
    // 172 and the title ends at 156.
    double right = box.right() - 8;
    if (look.count) {
        QFont countFont = rendivoFont(RendivoTextStyle::caption, widget.font());
        countFont.setStyleHint(QFont::Monospace);
        const QString text = QString::number(*look.count);
        const double width = QFontMetricsF(countFont).horizontalAdvance(text);
        painter.setFont(countFont);
        painter.setPen(RendivoPalette::tertiaryText(&widget));
        painter.drawText(QRectF(right - width, box.top(), width, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                         text);
        right -= width + 4;
    }
    painter.setFont(titleFont);
    painter.setPen(widget.palette().color(QPalette::WindowText));
    // Clamped so a row too narrow for its count gets an empty title rather than a negative width.
    const double titleWidth = std::max(0.0, right - titleLeft);
    painter.drawText(QRectF(titleLeft, box.top(), titleWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(look.title, Qt::ElideRight, titleWidth));
    // Save and restore leave the caller's painter as it was, since paint() changes its pen, brush,
    // font and hints.
    painter.restore();
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), {m_title, m_symbol, m_count, m_selected, m_hovering}, *this);
}

void SidebarRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void SidebarRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void SidebarRow::dragEnterEvent(QDragEnterEvent* event) {
    if (m_dropAction && event->mimeData()->hasText())
        event->acceptProposedAction();
}

void SidebarRow::dragMoveEvent(QDragMoveEvent* event) {
    if (m_dropAction && event->mimeData()->hasText())
        event->acceptProposedAction();
}

void SidebarRow::dropEvent(QDropEvent* event) {
    // The action may get an empty list when the text holds only line breaks. ignore() tells the
    // source that the drop was not taken.
    if (m_dropAction && m_dropAction(droppedTexts(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace rendivo

#include "moc_SidebarRow.cpp"

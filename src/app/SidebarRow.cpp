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
constexpr int kSymbolFrame = 18;
}

QStringList droppedTexts(const QMimeData* data) {
    if (!data || !data->hasText())
        return {};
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
    setAcceptDrops(bool(m_dropAction));
}

QSize SidebarRow::sizeHint() const {
    QFont font = rendivoFont(RendivoTextStyle::subheadline, this->font());
    font.setWeight(QFont::DemiBold);
    return {180, QFontMetrics(font).height() + 10};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_selected || m_hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? RendivoPalette::accentSoft(this) : RendivoPalette::surface(this));
        painter.drawRoundedRect(box, 6, 6);
    }
    const QColor symbolColour = m_selected ? RendivoPalette::accent(this) : RendivoPalette::secondaryText(this);
    const QRectF symbolBox(8, (box.height() - kSymbolFrame) / 2, kSymbolFrame, kSymbolFrame);
    painter.drawPixmap(symbolBox.adjusted(2, 2, -2, -2).toRect(),
                       RendivoSymbols::pixmap(m_symbol, kSymbolFrame - 4, symbolColour, devicePixelRatioF()));

    QFont titleFont = rendivoFont(RendivoTextStyle::subheadline, this->font());
    titleFont.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
    const double titleLeft = symbolBox.right() + 8;
    double right = box.width() - 8;
    if (m_count) {
        QFont countFont = rendivoFont(RendivoTextStyle::caption, this->font());
        countFont.setStyleHint(QFont::Monospace);
        const QString text = QString::number(*m_count);
        const double width = QFontMetricsF(countFont).horizontalAdvance(text);
        painter.setFont(countFont);
        painter.setPen(RendivoPalette::tertiaryText(this));
        painter.drawText(QRectF(right - width, 0, width, box.height()), Qt::AlignRight | Qt::AlignVCenter, text);
        right -= width + 4;
    }
    painter.setFont(titleFont);
    painter.setPen(palette().color(QPalette::WindowText));
    const double titleWidth = std::max(0.0, right - titleLeft);
    painter.drawText(QRectF(titleLeft, 0, titleWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, titleWidth));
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
    if (m_dropAction && m_dropAction(droppedTexts(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace rendivo

#include "moc_SidebarRow.cpp"

/*
 * Paints one picker row by hand: a rounded tint for the current source, an icon square at the
 * left, a check mark at the right for the current source, and between them the title over an
 * optional subtitle, each elided to fit. `sizeHint` measures with the same fonts and paddings that
 * `paintEvent` draws with, so the row is as tall as the taller of icon and text block plus the
 * vertical padding. `setPicture` swaps the symbol for an image and only repaints, since the size
 * does not depend on it.
 */
#include "recording_ui/SourcePickerRow.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 5;
constexpr int kSpacing = 8;
constexpr int kCheckSide = 10;

}  // namespace

SourcePickerRow::SourcePickerRow(const QString& symbol, const QString& title, const QString& subtitle, bool current,
                                 QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_title(title), m_subtitle(subtitle), m_current(current) {
    // Rows are not tab stops; they are pressed with the pointer.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Title and subtitle are joined for assistive tools, e.g. "Editor, notes.txt"; a row without a
    // subtitle is named by its title alone.
    setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
}

void SourcePickerRow::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

QFont SourcePickerRow::titleFont() const { return rendivoFont(RendivoTextStyle::callout, font()); }
QFont SourcePickerRow::subtitleFont() const { return rendivoFont(RendivoTextStyle::caption2, font()); }

QSize SourcePickerRow::sizeHint() const {
    int textHeight = QFontMetrics(titleFont()).height();
    if (!m_subtitle.isEmpty())
        textHeight += QFontMetrics(subtitleFont()).height();
    // Example: a title line of 16 px and a subtitle line of 13 px give 29, taller than the 18 px
    // icon, so the row is 29 + 2 × 5 = 39 px high; without a subtitle, 16 < 18 gives 18 + 10 = 28.
    return {240, std::max(kIconSide, textHeight) + 2 * kVerticalPadding};
}

// The row may narrow to 120 px, but its height never drops below what the text needs.
QSize SourcePickerRow::minimumSizeHint() const { return {120, sizeHint().height()}; }

void SourcePickerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_current) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, RendivoPalette::withOpacity(RendivoPalette::accent(this), 0.12));
    }
    const QColor primary = RendivoPalette::primaryText(this);
    const QColor secondary = RendivoPalette::secondaryText(this);

    // The icon, aspect fit in its square.
    const QRect iconBox(kHorizontalPadding, (height() - kIconSide) / 2, kIconSide, kIconSide);
    // A null picture means no icon has arrived yet, so the named symbol is drawn instead.
    if (!m_picture.isNull()) {
        // Example: a 64 × 32 image into the 18 × 18 square becomes 18 × 9, then is centred with a
        // vertical offset of (18 − 9) / 2 = 4.
        const QSize fitted = m_picture.size().scaled(iconBox.size(), Qt::KeepAspectRatio);
        const QRect target(iconBox.x() + (kIconSide - fitted.width()) / 2,
                           iconBox.y() + (kIconSide - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, m_picture);
    } else {
        // The symbol is rendered for the screen's pixel ratio, so it stays sharp on high-density
        // displays.
        painter.drawPixmap(iconBox.topLeft(),
                           RendivoSymbols::pixmap(m_symbol, kIconSide, primary, devicePixelRatioF()));
    }

    // `right` is the text's right edge; for the current row it first yields room for the check
    // mark and a gap. Example: width 240 gives 232, the check at 222, and text up to 214.
    int right = width() - kHorizontalPadding;
    if (m_current) {
        right -= kCheckSide;
        painter.drawPixmap(right, (height() - kCheckSide) / 2,
                           RendivoSymbols::pixmap(QStringLiteral("checkmark"), kCheckSide, secondary,
                                                  devicePixelRatioF()));
        right -= kSpacing;
    }
    // `QRect::right()` is x + width − 1, hence the + 1: text starts at 8 + 18 + 8 = 34.
    const int x = iconBox.right() + 1 + kSpacing;
    // Clamped to zero so a row narrower than its icon and check does not pass a negative width to
    // eliding.
    const int textWidth = std::max(0, right - x);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const int textHeight = titleMetrics.height() + (m_subtitle.isEmpty() ? 0 : subtitleMetrics.height());
    // The title and subtitle are centred together as one block, not each line separately.
    int y = (height() - textHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(primary);
    painter.drawText(QRect(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    // Without a subtitle only the title is drawn, centred in the row by the block arithmetic
    // above.
    if (m_subtitle.isEmpty())
        return;
    y += titleMetrics.height();
    painter.setFont(subtitleFont());
    painter.setPen(secondary);
    painter.drawText(QRect(x, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
}

}  // namespace rendivo

#include "moc_SourcePickerRow.cpp"

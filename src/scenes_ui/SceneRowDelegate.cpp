/*
 * Lays out, paints, sizes and gives tooltips for one scene row, read from the model's RowRole.
 * layout is the one place geometry is worked out: paint draws into its rects and toolTipAt
 * hit-tests the same rects, so what is drawn and what answers the mouse stay in step. The trailing
 * parts are placed from the right edge inward, first the chip, then the conflict symbol, then the
 * unavailable symbol, and the name and summary get the width that is left. sizeHint derives the
 * row height from the same fonts and insets without calling layout.
 */
#include "scenes_ui/SceneRowDelegate.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "scenes_ui/SceneListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace rendivo {

namespace {

const QString kUnavailableSymbol = QStringLiteral("exclamationmark.triangle.fill");
const QString kConflictSymbol = QStringLiteral("keyboard.badge.ellipsis");

// Without a widget, for example an option with no widget set, the application font is the base.
QFont baseFont(const QWidget* widget) { return widget ? widget->font() : QApplication::font(); }
QFont nameFont(const QWidget* widget) { return rendivoFont(RendivoTextStyle::body, baseFont(widget), QFont::Medium); }
QFont summaryFont(const QWidget* widget) { return rendivoFont(RendivoTextStyle::caption, baseFont(widget)); }
QFont chipFont(const QWidget* widget) {
    return rendivoFont(RendivoTextStyle::caption, baseFont(widget), QFont::DemiBold);
}

// An index that carries no SceneRow yields a default-constructed row.
SceneRow rowOf(const QModelIndex& index) { return index.data(SceneListModel::RowRole).value<SceneRow>(); }

}  // namespace

SceneRowDelegate::SceneRowDelegate(HotKey::LayoutKeyName keyNamer, QObject* parent)
    : QStyledItemDelegate(parent), m_keyNamer(std::move(keyNamer)) {}

QString SceneRowDelegate::unavailableToolTip() { return QStringLiteral("Source not open"); }

QFont SceneRowDelegate::badgeFont(const QWidget* widget) {
    QFont font = baseFont(widget);
    // Looked up once: the font families do not change while the program runs.
    static const QString rounded = [] {
        // The first family whose name contains "Rounded", in any case, is used.
        for (const QString& family : QFontDatabase::families())
            if (family.contains(QStringLiteral("Rounded"), Qt::CaseInsensitive))
                return family;
        return QString();
    }();
    // When no family matches, the empty result leaves the base font's family unchanged.
    if (!rounded.isEmpty())
        font.setFamilies({rounded});
    // The pixel size is fixed, so the badge number does not scale with the widget's font.
    font.setPixelSize(kBadgeFontPixels);
    font.setWeight(QFont::Bold);
    return font;
}

QString SceneRowDelegate::shortcutText(const SceneRow& row) const {
    // Empty when there is no hotkey; layout only measures this text when a hotkey exists.
    return row.scene.hotkey ? row.scene.hotkey->displayString(m_keyNamer) : QString();
}

SceneRowDelegate::Layout SceneRowDelegate::layout(const QRect& rect, const SceneRow& row,
                                                  const QWidget* widget) const {
    Layout parts;
    const QRect inner = rect.adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
    const int middle = inner.center().y();
    parts.badge = QRect(inner.left(), middle - kBadgeSide / 2, kBadgeSide, kBadgeSide);

    // trailing is one past the inner right edge; each trailing part ends at trailing, then
    // trailing moves left by that part's width plus kSpacing.
    int trailing = inner.right() + 1;
    if (row.scene.hotkey) {
        const QFontMetrics chip(chipFont(widget));
        const QSize size(chip.horizontalAdvance(shortcutText(row)) + 2 * kChipHorizontalInset,
                         chip.height() + 2 * kChipVerticalInset);
        // The chip is centred vertically on the row's middle, like the badge and the symbols.
        parts.chip = QRect(QPoint(trailing - size.width(), middle - size.height() / 2), size);
        trailing = parts.chip.left() - kSpacing;
    }
    if (row.conflict) {
        parts.conflict = QRect(trailing - kSymbolSide, middle - kSymbolSide / 2, kSymbolSide, kSymbolSide);
        trailing = parts.conflict.left() - kSpacing;
    }
    if (row.unavailable) {
        parts.unavailable = QRect(trailing - kSymbolSide, middle - kSymbolSide / 2, kSymbolSide, kSymbolSide);
        trailing = parts.unavailable.left() - kSpacing;
    }
    // The flexible space before the trailing parts is at least kMinimumGap;
    // kSpacing was counted after the last of them already.
    const int textLeft = parts.badge.right() + 1 + kSpacing;
    // Example at x = 0 with width 300 and a 40-wide chip: the chip starts at 252, trailing becomes
    // 242, and textRight = 242 + 10 - 4 = 248, which leaves a 4-pixel gap. textLeft = 8 + 18 + 10
    // = 36, so the text is 212 wide.
    const int textRight = trailing + kSpacing - kMinimumGap;
    // Clamped at zero when the trailing parts crowd out the text.
    const int width = std::max(0, textRight - textLeft);
    const int nameHeight = QFontMetrics(nameFont(widget)).height();
    const int summaryHeight = QFontMetrics(summaryFont(widget)).height();
    // The name and summary are centred together as one block on the row's middle.
    const int top = middle - (nameHeight + kTextSpacing + summaryHeight) / 2;
    parts.name = QRect(textLeft, top, width, nameHeight);
    parts.summary = QRect(textLeft, top + nameHeight + kTextSpacing, width, summaryHeight);
    return parts;
}

std::optional<QString> SceneRowDelegate::toolTipAt(const QRect& rect, const SceneRow& row, const QWidget* widget,
                                                   const QPoint& pos) const {
    const Layout parts = layout(rect, row, widget);
    // An empty rect contains no point, so a part the row does not show never matches.
    if (parts.unavailable.contains(pos))
        return unavailableToolTip();
    // The check on row.conflict also guards the dereference of the optional.
    if (parts.conflict.contains(pos) && row.conflict)
        return *row.conflict;
    return std::nullopt;
}

void SceneRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SceneRow row = rowOf(index);
    const QWidget* widget = option.widget;
    const Layout parts = layout(option.rect, row, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The selection fill is inset 2 pixels at the sides and half a pixel at the top and bottom,
    // with rounded corners.
    if (option.state & QStyle::State_Selected) {
        QPainterPath selection;
        selection.addRoundedRect(QRectF(option.rect).adjusted(2, 0.5, -2, -0.5), 6, 6);
        painter->fillPath(selection, RendivoPalette::color(RendivoPalette::Name::accentSoft, option.palette));
    }

    QPainterPath badge;
    badge.addRoundedRect(QRectF(parts.badge), kBadgeRadius, kBadgeRadius);
    painter->fillPath(badge, RendivoPalette::color(RendivoPalette::Name::accent, option.palette));
    painter->setFont(badgeFont(widget));
    painter->setPen(RendivoPalette::color(RendivoPalette::Name::onAccent, option.palette));
    painter->drawText(parts.badge, Qt::AlignCenter, QString::number(row.number));

    painter->setFont(nameFont(widget));
    painter->setPen(RendivoPalette::color(RendivoPalette::Name::primaryText, option.palette));
    painter->drawText(parts.name, Qt::AlignLeading | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(row.scene.name, Qt::ElideRight, parts.name.width()));
    painter->setFont(summaryFont(widget));
    painter->setPen(RendivoPalette::color(RendivoPalette::Name::secondaryText, option.palette));
    painter->drawText(parts.summary, Qt::AlignLeading | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(sceneSummary(row.scene), Qt::ElideRight,
                                                        parts.summary.width()));

    const QColor warning = RendivoPalette::color(RendivoPalette::Name::warning, option.palette);
    // The device ratio lets the symbol pixmaps render at full density; without a device, 1.0 is
    // used.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (!parts.unavailable.isEmpty())
        painter->drawPixmap(parts.unavailable, RendivoSymbols::pixmap(kUnavailableSymbol, kSymbolSide, warning, ratio));
    if (!parts.conflict.isEmpty())
        painter->drawPixmap(parts.conflict, RendivoSymbols::pixmap(kConflictSymbol, kSymbolSide, warning, ratio));
    if (!parts.chip.isEmpty()) {
        QPainterPath chip;
        chip.addRoundedRect(QRectF(parts.chip), kChipRadius, kChipRadius);
        painter->fillPath(chip, RendivoPalette::color(RendivoPalette::Name::controlFill, option.palette));
        painter->setFont(chipFont(widget));
        // The chip text takes the warning colour when the shortcut conflicts.
        painter->setPen(row.conflict ? warning
                                     : RendivoPalette::color(RendivoPalette::Name::secondaryText, option.palette));
        painter->drawText(parts.chip, Qt::AlignCenter, shortcutText(row));
    }
    if (option.state & QStyle::State_HasFocus) {
        // The keyboard position, for those who move through the list with keys.
        QPen focus(RendivoPalette::color(RendivoPalette::Name::accent, option.palette));
        focus.setWidthF(1.5);
        painter->setPen(focus);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(2.75, 1.25, -2.75, -1.25), 6, 6);
    }
    // Restoring undoes the font, pen, brush and render hint before the view paints its next item.
    painter->restore();
}

QSize SceneRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SceneRow row = rowOf(index);
    const QWidget* widget = option.widget;
    // Example: a name 16 pixels high and a summary 14 pixels high give 16 + 1 + 14 = 31. That is
    // above the badge's 18, so the row hint is 31 + 2·3 = 37 pixels high. The width is whatever
    // the option gives.
    int content = QFontMetrics(nameFont(widget)).height() + kTextSpacing + QFontMetrics(summaryFont(widget)).height();
    content = std::max(content, kBadgeSide);
    if (row.scene.hotkey)
        content = std::max(content, QFontMetrics(chipFont(widget)).height() + 2 * kChipVerticalInset);
    return {option.rect.width(), content + 2 * kVerticalInset};
}

bool SceneRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    // Other help events, and any event on an invalid index, go to the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::optional<QString> tip = toolTipAt(option.rect, rowOf(index), option.widget, event->pos());
    if (tip)
        QToolTip::showText(event->globalPos(), *tip, view);
    else
        QToolTip::hideText();
    // The event is taken even when the tip is hidden, so the base class's tooltip handling does
    // not run for rows.
    return true;
}

}  // namespace rendivo

#include "moc_SceneRowDelegate.cpp"

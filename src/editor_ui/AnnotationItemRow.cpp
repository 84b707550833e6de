/*
 * Builds one list row and keeps it in step with its item. The constructor lays out the symbol
 * label, a select button holding the time, kind, source and erased labels, and a delete button,
 * and forwards both buttons' clicks as signals. `present` fills every label from the held item and
 * source name. `setItem` calls it, and `setSelected` repaints, only when something changed.
 */
#include "editor_ui/AnnotationItemRow.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorControls.h"
#include "model/TimeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace rendivo {

namespace {

constexpr int kItemRowSpacing = 6;
constexpr int kRowVerticalPadding = 2;
constexpr int kRowSidePadding = 4;
constexpr qreal kRowRadius = 5;
constexpr qreal kSelectedOpacity = 0.12;
constexpr int kSymbolSide = 12;
constexpr int kDeleteSide = 10;

// Components are clamped into 0…1 before QColor::fromRgbF, so a stored 1.3 draws at full intensity
// and a negative one as none.
QColor itemColor(const WhiteboardColor& color) {
    return QColor::fromRgbF(float(std::clamp(color.red, 0.0, 1.0)), float(std::clamp(color.green, 0.0, 1.0)),
                            float(std::clamp(color.blue, 0.0, 1.0)));
}

}  // namespace

AnnotationItemRow::AnnotationItemRow(const LiveAnnotationItem& item, const std::optional<QString>& sourceLabel,
                                     bool selected, QWidget* parent)
    : QWidget(parent), m_item(item), m_sourceName(sourceLabel), m_selected(selected) {
    setObjectName(QStringLiteral("annotationRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kRowSidePadding, kRowVerticalPadding, kRowSidePadding, kRowVerticalPadding);
    row->setSpacing(kItemRowSpacing);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(kSymbolSide, kSymbolSide);
    row->addWidget(m_symbol);

    // The button's label is a row of its own views; they let clicks through.
    m_select = new QToolButton(this);
    m_select->setAutoRaise(true);
    m_select->setFocusPolicy(Qt::TabFocus);
    auto* inside = new QHBoxLayout(m_select);
    // A tool button sizes itself to its own text; this one takes its label row's size.
    inside->setSizeConstraint(QLayout::SetMinimumSize);
    inside->setContentsMargins(2, 0, 2, 0);
    inside->setSpacing(kItemRowSpacing);
    const QFont caption = rendivoFont(RendivoTextStyle::caption, font());
    m_time = makeStyledLabel(QString(), RendivoTextStyle::caption, RendivoPalette::primaryText(this), m_select);
    m_time->setFont(equalDigitsFont(caption));
    m_kind = makeStyledLabel(QString(), RendivoTextStyle::caption, RendivoPalette::primaryText(this), m_select);
    m_source = makeStyledLabel(QString(), RendivoTextStyle::caption2, RendivoPalette::tertiaryText(this), m_select);
    m_erased = makeStyledLabel(QStringLiteral("erased"), RendivoTextStyle::caption2, RendivoPalette::warning(this),
                               m_select);
    for (QLabel* label : {m_time, m_kind, m_source, m_erased}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(label);
    }
    row->addWidget(m_select);
    row->addStretch(1);
    m_delete = makeSymbolButton(QStringLiteral("xmark"), QStringLiteral("Delete annotation"), kDeleteSide,
                                SymbolRole::destructive, this);
    row->addWidget(m_delete);
    connect(m_select, &QToolButton::clicked, this, &AnnotationItemRow::clicked);
    connect(m_delete, &QToolButton::clicked, this, &AnnotationItemRow::deleteRequested);
    present();
}

QString AnnotationItemRow::symbol(LiveAnnotationItem::Kind kind) {
    using Kind = LiveAnnotationItem::Kind;
    switch (kind) {
    case Kind::pen: return QStringLiteral("pencil.tip");
    case Kind::highlighter: return QStringLiteral("highlighter");
    case Kind::arrow: return QStringLiteral("arrow.up.right");
    case Kind::rectangle: return QStringLiteral("rectangle");
    case Kind::ellipse: return QStringLiteral("circle");
    case Kind::text: return QStringLiteral("textformat");
    }
    // A kind outside the cases above falls through to an empty symbol name.
    return {};
}

QString AnnotationItemRow::label(const LiveAnnotationItem& item) {
    using Kind = LiveAnnotationItem::Kind;
    switch (item.kind) {
    case Kind::pen: return QStringLiteral("Pen stroke");
    case Kind::highlighter: return QStringLiteral("Highlighter");
    case Kind::arrow: return QStringLiteral("Arrow");
    case Kind::rectangle: return QStringLiteral("Rectangle");
    case Kind::ellipse: return QStringLiteral("Circle");
    case Kind::text:
        // A non-empty text is wrapped in curly quotes, so Hi shows as “Hi”. No text, or an empty
        // one, shows "Text".
        if (item.text && !item.text->isEmpty())
            return QChar(0x201C) + *item.text + QChar(0x201D);
        return QStringLiteral("Text");
    }
    // A kind outside the cases above falls through to an empty label.
    return {};
}

void AnnotationItemRow::setItem(const LiveAnnotationItem& item, const std::optional<QString>& sourceLabel) {
    // An equal item and source leave the row untouched, so an unchanged list refresh does not
    // redraw the symbol pixmap.
    if (item == m_item && sourceLabel == m_sourceName)
        return;
    m_item = item;
    m_sourceName = sourceLabel;
    present();
}

void AnnotationItemRow::present() {
    const QString symbolName = symbol(m_item.kind);
    // The pixmap is drawn at the widget's device pixel ratio and tinted with the clamped item
    // colour.
    m_symbol->setPixmap(RendivoSymbols::pixmap(symbolName, kSymbolSide, itemColor(m_item.color), devicePixelRatioF()));
    // The symbol name is also kept as a dynamic property, so it can be read back from the label.
    m_symbol->setProperty("symbol", symbolName);
    m_time->setText(formatTime(m_item.t));
    m_kind->setText(label(m_item));
    m_source->setText(m_sourceName.value_or(QString()));
    // The source label shows only with a source name, and the erased label only while the item has
    // an end.
    m_source->setVisible(m_sourceName.has_value());
    m_erased->setVisible(m_item.end.has_value());
    // The accessible name joins the shown texts with spaces in order: time, kind label, then the
    // source name and "erased" when present.
    QStringList name{m_time->text(), m_kind->text()};
    if (m_sourceName)
        name << *m_sourceName;
    if (m_item.end)
        name << m_erased->text();
    m_select->setAccessibleName(name.join(QLatin1Char(' ')));
}

void AnnotationItemRow::setSelected(bool selected) {
    // Repaints only when the selection actually changes.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void AnnotationItemRow::paintEvent(QPaintEvent*) {
    // Unselected rows paint nothing, so the parent's background shows through.
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    painter.fillPath(path, RendivoPalette::withOpacity(RendivoPalette::accent(this), kSelectedOpacity));
}

}  // namespace rendivo

#include "moc_AnnotationItemRow.cpp"

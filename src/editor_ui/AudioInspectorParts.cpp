/*
 * Provides small widget helpers for the audio tab: a faint one-pixel divider, compact push
 * buttons, check boxes with optional help text, and AudioWrappingRow. AudioWrappingRow lays its
 * widgets out in one row when its width allows and stacks them vertically otherwise. It places its
 * children itself in resizeEvent at their size hints and remembers whether it stacked, so sizeHint
 * can report the matching height.
 */
#include "editor_ui/AudioInspectorParts.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

namespace rendivo {

namespace {

// Pixels added to the text width, and the gap added with an icon.
constexpr int kSmallButtonPadding = 16;
constexpr int kSmallButtonIconGap = 4;

// The style's push buttons are at least 80 px wide; the tab's small
// buttons take the width of their label, so that a row of three fits the
// inspector's narrowest column.
class SmallPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Width is the text advance plus 16, plus the icon width and 4 when there is an icon, but
    // never more than the style's own hint. Example: text 40 px wide, no icon, style hint 80 gives
    // 56.
    QSize sizeHint() const override {
        const QSize styled = QPushButton::sizeHint();
        int width = fontMetrics().horizontalAdvance(text()) + kSmallButtonPadding;
        if (!icon().isNull())
            width += iconSize().width() + kSmallButtonIconGap;
        return {std::min(styled.width(), width), styled.height()};
    }
    // The minimum equals the hint, so layouts never squeeze the label.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

QWidget* makeAudioDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("audioDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The hairline colour at 30% opacity fills the divider's one-pixel height.
    palette.setColor(QPalette::Window, RendivoPalette::withOpacity(RendivoPalette::hairline(parent), 0.3));
    line->setPalette(palette);
    return line;
}

QPushButton* makeAudioButton(const QString& text, QWidget* parent, const QString& symbol, const QString& help) {
    auto* button = new SmallPushButton(text, parent);
    button->setAccessibleName(text);
    button->setFont(rendivoFont(RendivoTextStyle::callout, parent->font()));
    // Keeps the button from becoming a dialog's default when it gets focus.
    button->setAutoDefault(false);
    if (!symbol.isEmpty()) {
        button->setIcon(RendivoSymbols::icon(symbol));
        button->setProperty("systemImage", symbol);
    }
    // The help doubles as tooltip and accessible description; an empty help leaves both unset.
    if (!help.isEmpty()) {
        button->setToolTip(help);
        button->setAccessibleDescription(help);
    }
    return button;
}

QCheckBox* makeAudioCheckBox(const QString& text, QWidget* parent, const QString& help) {
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    if (!help.isEmpty()) {
        box->setToolTip(help);
        box->setAccessibleDescription(help);
    }
    return box;
}

AudioWrappingRow::AudioWrappingRow(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {
    // Fixed height, derived from the width through heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AudioWrappingRow::addWidget(QWidget* widget) {
    // Children are not in a layout; resizeEvent places them.
    widget->setParent(this);
    m_items.append(widget);
    updateGeometry();
}

bool AudioWrappingRow::isStacked() const { return width() < rowWidth(); }

// Sum of hint widths plus spacing between items. Example: widths 60, 70 and 50 with spacing 8 give
// 196. An empty row gives 0.
int AudioWrappingRow::rowWidth() const {
    int width = 0;
    for (QWidget* item : m_items)
        width += item->sizeHint().width();
    return width + m_spacing * std::max<int>(0, int(m_items.size()) - 1);
}

int AudioWrappingRow::stackedHeight() const {
    int height = 0;
    for (QWidget* item : m_items)
        height += item->sizeHint().height();
    return height + m_spacing * std::max<int>(0, int(m_items.size()) - 1);
}

QSize AudioWrappingRow::sizeHint() const {
    // Layouts above seldom ask for the height at a width, so the hint
    // itself follows the width the row was last given.
    if (m_stacked)
        return {rowWidth(), stackedHeight()};
    int height = 0;
    for (QWidget* item : m_items)
        height = std::max(height, item->sizeHint().height());
    return {rowWidth(), height};
}

// The widest item is the minimum, so the row still fits once stacked.
QSize AudioWrappingRow::minimumSizeHint() const {
    int width = 0;
    for (QWidget* item : m_items)
        width = std::max(width, item->sizeHint().width());
    return {width, sizeHint().height()};
}

// Example with the row above: at width 196 or more the height is the tallest item; at 150 it is
// the stacked height.
int AudioWrappingRow::heightForWidth(int width) const {
    int height = 0;
    for (QWidget* item : m_items)
        height = std::max(height, item->sizeHint().height());
    return width >= rowWidth() ? height : stackedHeight();
}

void AudioWrappingRow::resizeEvent(QResizeEvent* event) {
    const bool stacked = isStacked();
    if (stacked != m_stacked) {
        // The hint depends on m_stacked, so the parent is asked to read it again.
        m_stacked = stacked;
        updateGeometry();
    }
    QPoint at(0, 0);
    for (QWidget* item : m_items) {
        const QSize size = item->sizeHint();
        item->setGeometry(QRect(at, size));
        if (stacked)
            at.ry() += size.height() + m_spacing;
        else
            at.rx() += size.width() + m_spacing;
    }
    QWidget::resizeEvent(event);
}

}  // namespace rendivo

#include "moc_AudioInspectorParts.cpp"

/*
 * A combo box sized to its widest entry up to a cap, whose closed label loses its middle when too
 * long. sizeHint measures every item text and asks the style for the frame around it. paintEvent
 * swaps the current text for shownText, which is elided to the width of the edit field that
 * textWidth gets from the style.
 */
#include "recording_ui/DevicePicker.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace rendivo {

DevicePicker::DevicePicker(int maxWidth, QWidget* parent) : QComboBox(parent), m_maxWidth(maxWidth) {
    setMaximumWidth(maxWidth);
    // The size follows the entries, which arrive after the picker is shown.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QSize DevicePicker::sizeHint() const {
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize contents(widest, fontMetrics().height());
    QSize hint = style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
    // Never narrower than the base combo's own minimum nor wider than m_maxWidth; if the two
    // cross, the cap wins.
    hint.setWidth(std::min(std::max(hint.width(), QComboBox::minimumSizeHint().width()), m_maxWidth));
    // The height never drops below the base combo's hint, whatever the font metrics give.
    return hint.expandedTo(QSize(0, QComboBox::sizeHint().height()));
}

// Equal to sizeHint, so a layout cannot squeeze the picker below its content width.
QSize DevicePicker::minimumSizeHint() const { return sizeHint(); }

int DevicePicker::textWidth(int width) const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Uses the given width with the current height, so the field rect matches the picker as drawn.
    option.rect = QRect(0, 0, width, height());
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
}

QString DevicePicker::shownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, textWidth(width()));
}

void DevicePicker::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Only the closed label changes; the popup list keeps the full texts.
    option.currentText = shownText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace rendivo

#include "moc_DevicePicker.cpp"

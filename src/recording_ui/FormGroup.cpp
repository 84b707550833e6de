/*
 * Lays out the New Recording form's building blocks: a row with a fixed-width label column
 * followed by a box of controls, an indented wrapping hint, and a titled vertical group that
 * stacks rows and hints. The group adds each item through addItem, which turns the gap above the
 * item into the item's own top margin. Because the spacing lives inside each item, hiding one
 * removes its gap too.
 */
#include "recording_ui/FormGroup.h"

#include "recording_ui/FormLook.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace rendivo {

FormRow::FormRow(const QString& label, QWidget* parent) : QWidget(parent) {
    setMinimumHeight(kMinimumHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kLabelGap);
    m_label = new QLabel(label, this);
    m_label->setFixedWidth(kLabelWidth);
    QFont font = m_label->font();
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    m_controls = new QHBoxLayout;
    m_controls->setSpacing(kControlSpacing);
    layout->addLayout(m_controls);
    // The stretch after the controls pushes them to the leading side.
    layout->addStretch(1);
}

void FormRow::addControl(QWidget* control) { m_controls->addWidget(control, 0, Qt::AlignVCenter); }

FormHint::FormHint(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    // Indent of 180 + 12 = 192 px lines the hint's text up with the row's controls.
    layout->setContentsMargins(kIndent, 0, 0, 0);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    FormLook::setTextRole(*m_label, FormLook::TextRole::caption);
    layout->addWidget(m_label);
}

FormGroup::FormGroup(const QString& title, QWidget* parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_title = new QLabel(title, this);
    FormLook::setTextRole(*m_title, FormLook::TextRole::headline);
    // The title stands 2 px above its own gap.
    m_title->setContentsMargins(0, 0, 0, 2);
    m_layout->addWidget(m_title);
}

void FormGroup::addItem(QWidget* item, int gapAbove) {
    // The gap is the item's own margin, so that it goes when the item hides.
    QMargins margins = item->contentsMargins();
    // Added to any margin the item already has; a new row goes from 0 to 12 at the top.
    margins.setTop(margins.top() + gapAbove);
    item->setContentsMargins(margins);
    m_layout->addWidget(item);
}

FormRow* FormGroup::addRow(const QString& label) {
    auto* row = new FormRow(label, this);
    // The gap now lies inside the row, so its minimum grows with it: 28 + 12 = 40.
    row->setMinimumHeight(FormRow::kMinimumHeight + kRowSpacing);
    addItem(row, kRowSpacing);
    return row;
}

FormHint* FormGroup::addHint(const QString& text) {
    auto* hint = new FormHint(text, this);
    // Gap of 12 − 4 = 8 px, pulling the hint towards the row above it.
    addItem(hint, kRowSpacing - FormHint::kPullUp);
    return hint;
}

}  // namespace rendivo

#include "moc_FormGroup.cpp"

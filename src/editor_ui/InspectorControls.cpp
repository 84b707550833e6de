/*
 * Factory functions for the Video tab's small controls: each builds a widget parented to the
 * caller's and styles it, and the buttons, toggle and picker are named for assistive technology by
 * their title, text or given name. Symbol pixmaps are rendered once, at the parent's device pixel
 * ratio when created. Two helpers set a control's value with its signals blocked, so that showing
 * model state does not send it back to the model.
 */
#include "editor_ui/InspectorControls.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace rendivo {

QCheckBox* makeInspectorToggle(const QString& title, QWidget* parent) {
    auto* toggle = new QCheckBox(title, parent);
    toggle->setAccessibleName(title);
    return toggle;
}

QToolButton* makeSymbolButton(const QString& symbol, const QString& accessibleName, int side, SymbolRole role,
                              QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setAccessibleName(accessibleName);
    // Tab reaches the button, but a click does not take focus from where it is.
    button->setFocusPolicy(Qt::TabFocus);
    const QColor color =
        role == SymbolRole::destructive ? RendivoPalette::destructive(parent) : RendivoPalette::secondaryText(parent);
    button->setIcon(QIcon(RendivoSymbols::pixmap(symbol, side, color, parent->devicePixelRatioF())));
    button->setIconSize(QSize(side, side));
    button->setProperty("symbol", symbol);
    return button;
}

QIcon secondarySymbolIcon(const QString& symbol, int side, const QWidget* widget) {
    return QIcon(
        RendivoSymbols::pixmap(symbol, side, RendivoPalette::secondaryText(widget), widget->devicePixelRatioF()));
}

QToolButton* makeTextButton(const QString& text, RendivoTextStyle style, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(text);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFont(rendivoFont(style, parent->font()));
    return button;
}

QLabel* makeStyledLabel(const QString& text, RendivoTextStyle style, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rendivoFont(style, parent->font()));
    RendivoPalette::setTextColor(label, color);
    return label;
}

QLabel* makeSymbolLabel(const QString& symbol, int side, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(RendivoSymbols::pixmap(symbol, side, color, parent->devicePixelRatioF()));
    label->setFixedSize(side, side);
    label->setProperty("symbol", symbol);
    return label;
}

void setCheckedQuietly(QAbstractButton* button, bool checked) {
    // The blocker silences the button until it goes out of scope, so none of its signals is
    // emitted for this change.
    const QSignalBlocker block(button);
    button->setChecked(checked);
}

void setComboValueQuietly(QComboBox* box, int value) {
    const QSignalBlocker block(box);
    // A value with no entry gives index −1, which leaves the box with no current item.
    box->setCurrentIndex(box->findData(value));
}

QWidget* makePickerRow(const QString& title, const QStringList& labels, QComboBox** picker,
                       const std::function<void(int)>& changed, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, row);
    auto* box = new QComboBox(row);
    box->setAccessibleName(title);
    label->setBuddy(box);
    // Each entry's data is its position, so `changed` gets 0 for the first label.
    for (int i = 0; i < labels.size(); ++i)
        box->addItem(labels[i], i);
    layout->addWidget(label);
    layout->addWidget(box, 1);
    // activated comes only from the user's choice, not from setCurrentIndex, so quiet updates
    // never reach `changed`; with the row as context the connection ends when the row is deleted.
    QObject::connect(box, &QComboBox::activated, row, [box, changed](int index) {
        changed(box->itemData(index).toInt());
    });
    *picker = box;
    return row;
}

}  // namespace rendivo

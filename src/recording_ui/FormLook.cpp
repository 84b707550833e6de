#include "recording_ui/FormLook.h"

#include "app/RendivoButton.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace rendivo {

namespace {

void setTextColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

const QString kWarningSymbol = QStringLiteral("exclamationmark.triangle.fill");

// The palette a label's colours are worked out from: its parent's, never its
// own (which holds the colour a previous role gave it).
QPalette basePalette(const QWidget& widget) {
    return widget.parentWidget() ? widget.parentWidget()->palette() : QApplication::palette();
}

QColor named(RendivoPalette::Name name, const QWidget& widget) {
    return RendivoPalette::color(name, basePalette(widget));
}

}  // namespace

void FormLook::setTextRole(QLabel& label, TextRole role) {
    const QFont base = QApplication::font();
    switch (role) {
    case TextRole::headline:
        label.setFont(rendivoFont(RendivoTextStyle::headline, base));
        setTextColor(label, QPalette::WindowText, named(RendivoPalette::Name::primaryText, label));
        return;
    case TextRole::primaryCallout:
        label.setFont(rendivoFont(RendivoTextStyle::callout, base));
        setTextColor(label, QPalette::WindowText, named(RendivoPalette::Name::primaryText, label));
        return;
    case TextRole::secondaryCallout:
        label.setFont(rendivoFont(RendivoTextStyle::callout, base));
        setTextColor(label, QPalette::WindowText, named(RendivoPalette::Name::secondaryText, label));
        return;
    case TextRole::caption:
        label.setFont(rendivoFont(RendivoTextStyle::caption, base));
        setTextColor(label, QPalette::WindowText, named(RendivoPalette::Name::secondaryText, label));
        return;
    case TextRole::warningCaption:
        label.setFont(rendivoFont(RendivoTextStyle::caption, base));
        setTextColor(label, QPalette::WindowText, named(RendivoPalette::Name::warning, label));
        return;
    }
}

QIcon FormLook::symbol(const QString& name) { return RendivoSymbols::icon(name); }

QWidget* FormLook::warningLabel(const QString& symbolName, const QString& textName, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(box);
    icon->setPixmap(RendivoSymbols::pixmap(symbolName, 12, RendivoPalette::warning(box), box->devicePixelRatioF()));
    layout->addWidget(icon);
    auto* label = new QLabel(box);
    label->setObjectName(textName);
    setTextRole(*label, TextRole::warningCaption);
    layout->addWidget(label);
    return box;
}

RendivoButton* FormLook::button(const QString& text, RendivoButtonStyle::Role role, RendivoButtonStyle::Size size,
                                QWidget* parent) {
    return new RendivoButton(text, role, size, parent);
}

QPushButton* FormLook::warningButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(rendivoFont(RendivoTextStyle::footnote, QApplication::font()));
    const QColor warning = RendivoPalette::warning(button);
    button->setIcon(QIcon(RendivoSymbols::pixmap(kWarningSymbol, 12, warning, button->devicePixelRatioF())));
    setTextColor(*button, QPalette::ButtonText, warning);
    return button;
}

}  // namespace rendivo

/*
 * Shared styling helpers for the New Recording form. setTextRole maps each text role to a text
 * style and a named palette colour and applies both. It reads the colour from the parent's
 * palette, so calling it again does not build on an earlier tint. warningLabel and warningButton
 * pair a symbol pixmap with text, both in the warning colour. symbol and button pass straight
 * through to the application's symbol and button types.
 */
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

// Changes only ButtonText, on a copy of the button's palette, leaving its other roles as they
// were.
void setButtonTextColor(QWidget& button, const QColor& color) {
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, color);
    button.setPalette(palette);
}

const QString kWarningSymbol = QStringLiteral("exclamationmark.triangle.fill");

// The palette a label's colours are worked out from: its parent's, never its
// own (which holds the colour a previous role gave it).
QPalette basePalette(const QWidget& widget) {
    // A label with no parent yet falls back to the application palette.
    return widget.parentWidget() ? widget.parentWidget()->palette() : QApplication::palette();
}

QColor named(RendivoPalette::Name name, const QWidget& widget) {
    return RendivoPalette::color(name, basePalette(widget));
}

}  // namespace

void FormLook::setTextRole(QLabel& label, TextRole role) {
    struct Look {
        RendivoTextStyle style;
        RendivoPalette::Name colour;
    };
    // An immediately called lambda picks the pair, so look can be const.
    const Look look = [role]() -> Look {
        switch (role) {
        case TextRole::headline: return {RendivoTextStyle::headline, RendivoPalette::Name::primaryText};
        case TextRole::primaryCallout: return {RendivoTextStyle::callout, RendivoPalette::Name::primaryText};
        case TextRole::secondaryCallout: return {RendivoTextStyle::callout, RendivoPalette::Name::secondaryText};
        case TextRole::caption: return {RendivoTextStyle::caption, RendivoPalette::Name::secondaryText};
        case TextRole::warningCaption: return {RendivoTextStyle::caption, RendivoPalette::Name::warning};
        }
        // Reached only for a value outside the five roles; it falls back to body text in the
        // primary colour.
        return {RendivoTextStyle::body, RendivoPalette::Name::primaryText};
    }();
    // The font is rebuilt from the application font on each call, so switching role never
    // compounds an earlier role's size.
    label.setFont(rendivoFont(look.style, QApplication::font()));
    RendivoPalette::setTextColor(&label, named(look.colour, label));
}

QIcon FormLook::symbol(const QString& name) { return RendivoSymbols::icon(name); }

QWidget* FormLook::warningLabel(const QString& symbolName, const QString& textName, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(box);
    // Drawn at 12 logical px and the box's device pixel ratio, in the box's warning colour.
    icon->setPixmap(RendivoSymbols::pixmap(symbolName, 12, RendivoPalette::warning(box), box->devicePixelRatioF()));
    layout->addWidget(icon);
    auto* label = new QLabel(box);
    // The label gets no text here; its object name is the way to tell it apart within the box.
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
    // The icon and the text share one warning colour taken from the button's own palette.
    button->setIcon(QIcon(RendivoSymbols::pixmap(kWarningSymbol, 12, warning, button->devicePixelRatioF())));
    setButtonTextColor(*button, warning);
    return button;
}

}  // namespace rendivo

#pragma once

#include "app/RendivoButtonStyle.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace rendivo {

class RendivoButton;

// How the New Recording form dresses its texts and small controls in the
// application's visual style, in one place.
class FormLook {
public:
    enum class TextRole { headline, primaryCallout, secondaryCallout, caption, warningCaption };

    // The font and colour of a role, from the application's font each time.
    static void setTextRole(QLabel& label, TextRole role);

    static QIcon symbol(const QString& name);
    // A small symbol and a text side by side, as one widget; the text label
    // is named `textName`. Both in the warning colour.
    static QWidget* warningLabel(const QString& symbolName, const QString& textName, QWidget* parent = nullptr);

    static RendivoButton* button(const QString& text, RendivoButtonStyle::Role role,
                                 RendivoButtonStyle::Size size = RendivoButtonStyle::Size::regular,
                                 QWidget* parent = nullptr);
    // A small plain button with a warning symbol and text, tinted warning.
    static QPushButton* warningButton(const QString& text, QWidget* parent = nullptr);
};

}  // namespace rendivo

#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace rendivo {

// The looks the New Recording form gives its texts and buttons, in one
// place so that the whole form follows the application's visual style.
class FormLook {
public:
    enum class ButtonRole { primary, secondary, tertiary, recording };
    enum class ButtonSize { small, regular, large };

    enum class TextRole { headline, primaryCallout, secondaryCallout, caption, warningCaption };

    // The font and colour of a role, from the application's font each time.
    static void setTextRole(QLabel& label, TextRole role);

    static QColor secondaryText(const QWidget& widget);
    static QColor warning();
    static QColor accent(const QWidget& widget);
    static QColor controlFill(const QWidget& widget);

    // The icon of a symbol name ("exclamationmark.triangle.fill",
    // "keyboard", "chevron.left", "arrow.clockwise") from the icon theme.
    static QIcon symbol(const QString& name);
    // A small icon and a text side by side, as one widget; the text label
    // is named `textName`.
    static QWidget* iconLabel(const QString& symbolName, const QString& text, const QString& textName,
                              QWidget* parent = nullptr);

    static QPushButton* button(const QString& text, ButtonRole role, ButtonSize size, QWidget* parent = nullptr);
};

}  // namespace rendivo

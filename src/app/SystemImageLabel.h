#pragma once

#include <QIcon>
#include <QString>

class QAbstractButton;

namespace rendivo {

// A title with a symbol beside it, as toolbar buttons and settings pages
// show them: the title as the text, the symbol's icon through the symbol
// table (RendivoSymbols). The symbol's name is kept so a screen can tell
// which symbol it shows.
struct SystemImageLabel {
    QString title;
    QString systemImage;
    QIcon icon;  // null for a symbol not in the table

    // Shows the label on `button` (text beside the icon on a tool button)
    // and names the symbol in its "systemImage" property.
    void applyTo(QAbstractButton& button) const;
};

SystemImageLabel systemImageLabel(const QString& title, const QString& systemImage);

}  // namespace rendivo

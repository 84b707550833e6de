/*
 * Builds a titled label with its symbol's icon and puts it on a button, tagging the button with
 * the symbol's name.
 */
#include "app/SystemImageLabel.h"

#include "app/RendivoSymbols.h"

#include <QAbstractButton>
#include <QToolButton>

namespace rendivo {

SystemImageLabel systemImageLabel(const QString& title, const QString& systemImage) {
    return SystemImageLabel{title, systemImage, RendivoSymbols::icon(systemImage)};
}

void SystemImageLabel::applyTo(QAbstractButton& button) const {
    button.setText(title);
    button.setIcon(icon);
    // The symbol's name stays readable on the button as a dynamic property.
    button.setProperty("systemImage", systemImage);
    if (auto* tool = qobject_cast<QToolButton*>(&button))
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

}  // namespace rendivo

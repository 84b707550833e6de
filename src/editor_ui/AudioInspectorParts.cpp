#include "editor_ui/AudioInspectorParts.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"

#include <QCheckBox>
#include <QPushButton>

namespace rendivo {

QWidget* makeAudioDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("audioDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, RendivoPalette::withOpacity(RendivoPalette::hairline(parent), 0.3));
    line->setPalette(palette);
    return line;
}

QPushButton* makeAudioButton(const QString& text, QWidget* parent, const QString& symbol, const QString& help) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setFont(rendivoFont(RendivoTextStyle::callout, parent->font()));
    button->setAutoDefault(false);
    if (!symbol.isEmpty()) {
        button->setIcon(RendivoSymbols::icon(symbol));
        button->setProperty("systemImage", symbol);
    }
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

}  // namespace rendivo

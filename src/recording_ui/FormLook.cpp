#include "recording_ui/FormLook.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace rendivo {

namespace {

void scaleFont(QWidget& widget, double factor, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    widget.setFont(font);
}

void setTextColor(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

}  // namespace

void FormLook::setTextRole(QLabel& label, TextRole role) {
    switch (role) {
    case TextRole::headline:
        scaleFont(label, 1.1, QFont::DemiBold);
        setTextColor(label, QApplication::palette().color(QPalette::WindowText));
        return;
    case TextRole::primaryCallout:
        scaleFont(label, 0.95);
        setTextColor(label, QApplication::palette().color(QPalette::WindowText));
        return;
    case TextRole::secondaryCallout:
        scaleFont(label, 0.95);
        setTextColor(label, secondaryText(label));
        return;
    case TextRole::caption:
        scaleFont(label, 0.85);
        setTextColor(label, secondaryText(label));
        return;
    case TextRole::warningCaption:
        scaleFont(label, 0.85);
        setTextColor(label, warning());
        return;
    }
}

QColor FormLook::secondaryText(const QWidget& widget) { return widget.palette().color(QPalette::PlaceholderText); }

QColor FormLook::warning() { return QColor(0xE0, 0x8A, 0x00); }

QColor FormLook::accent(const QWidget& widget) { return widget.palette().color(QPalette::Highlight); }

QColor FormLook::controlFill(const QWidget& widget) {
    QColor fill = widget.palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    return fill;
}

QIcon FormLook::symbol(const QString& name) {
    static const std::pair<const char*, const char*> kThemeNames[] = {
        {"exclamationmark.triangle.fill", "dialog-warning"},
        {"keyboard", "input-keyboard"},
        {"chevron.left", "go-previous"},
        {"arrow.clockwise", "view-refresh"},
    };
    for (const auto& [symbolName, themeName] : kThemeNames) {
        if (name == QLatin1String(symbolName))
            return QIcon::fromTheme(QLatin1String(themeName));
    }
    return {};
}

QWidget* FormLook::iconLabel(const QString& symbolName, const QString& text, const QString& textName,
                             QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(box);
    const QIcon image = symbol(symbolName);
    if (!image.isNull())
        icon->setPixmap(image.pixmap(14, 14));
    layout->addWidget(icon);
    auto* label = new QLabel(text, box);
    label->setObjectName(textName);
    layout->addWidget(label);
    return box;
}

QPushButton* FormLook::button(const QString& text, ButtonRole role, ButtonSize size, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("buttonRole", static_cast<int>(role));
    if (size == ButtonSize::large) {
        scaleFont(*button, 1.1, QFont::DemiBold);
        button->setMinimumHeight(40);
    } else if (size == ButtonSize::small) {
        scaleFont(*button, 0.85);
    }
    if (role == ButtonRole::tertiary)
        button->setFlat(true);
    if (role == ButtonRole::recording || role == ButtonRole::primary) {
        QPalette palette = button->palette();
        const QColor fill = role == ButtonRole::recording ? QColor(0xE5, 0x48, 0x4D) : accent(*button);
        palette.setColor(QPalette::Button, fill);
        palette.setColor(QPalette::ButtonText, Qt::white);
        // Disabled keeps the colours, faded.
        QColor faded = fill;
        faded.setAlphaF(0.45f);
        palette.setColor(QPalette::Disabled, QPalette::Button, faded);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 115));
        button->setPalette(palette);
    }
    return button;
}

}  // namespace rendivo

/*
 * Resolves each named colour from a palette on every call. The appearance is chosen from the
 * palette's window lightness; dark variants are fixed values, while the light background and text
 * colours are taken from the palette itself. darkPalette builds a dark palette by hand and gives
 * it the accent as its highlight, and setTextColor edits the palette of a single widget.
 */
#include "app/RendivoPalette.h"

#include <QWidget>

namespace rendivo {

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
QColor grey(double level, double a = 1.0) { return rgb(level, level, level, a); }

// The desktop hands Qt no named red, green or orange, so these stand for
// them in both appearances.
QColor systemRed() { return rgb(0.863, 0.208, 0.184); }
QColor systemGreen() { return rgb(0.184, 0.647, 0.329); }
QColor systemOrange() { return rgb(0.922, 0.525, 0.106); }

// The label colours of the system palette: the window text, and the same
// at the opacities the secondary and tertiary labels are drawn with.
QColor systemLabel(const QPalette& p, double alpha) {
    // The window text's own alpha is multiplied too: a window text at alpha 0.5 gives the
    // secondary label alpha 0.25.
    QColor c = p.color(QPalette::Active, QPalette::WindowText);
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

}  // namespace

RendivoPalette::Appearance RendivoPalette::appearance(const QPalette& palette) {
    // Lightness below 0.5 counts as dark; the darkPalette window of 0x2a has lightness about 0.16,
    // so it reads as dark.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Appearance::dark
                                                                                : Appearance::light;
}

QColor RendivoPalette::color(Name name, const QPalette& palette) {
    // The recording, destructive, success, warning and preview colours below ignore both the
    // appearance and the palette.
    const bool dark = appearance(palette) == Appearance::dark;
    switch (name) {
    case Name::accent: return dark ? rgb(0.435, 0.812, 0.757) : rgb(0.157, 0.498, 0.459);
    case Name::accentSoft: return dark ? rgb(0.655, 0.89, 0.855, 0.2) : rgb(0.157, 0.498, 0.459, 0.13);
    case Name::onAccent: return dark ? rgb(0.055, 0.149, 0.137) : grey(1.0);
    case Name::background: return dark ? grey(0.129) : palette.color(QPalette::Active, QPalette::Window);
    case Name::surface: return dark ? grey(1.0, 0.045) : grey(0.0, 0.035);
    case Name::controlFill: return dark ? grey(1.0, 0.08) : grey(0.0, 0.06);
    case Name::elevatedFill: return dark ? grey(0.17) : grey(1.0);
    case Name::hairline: return dark ? grey(1.0, 0.09) : grey(0.0, 0.09);
    case Name::primaryText: return dark ? rgb(0.949, 0.941, 0.922) : systemLabel(palette, 1.0);
    case Name::secondaryText: return dark ? rgb(0.655, 0.647, 0.627) : systemLabel(palette, 0.5);
    case Name::tertiaryText: return dark ? rgb(0.655, 0.647, 0.627, 0.55) : systemLabel(palette, 0.26);
    case Name::recording:
    case Name::destructive: return systemRed();
    case Name::success: return systemGreen();
    case Name::warning: return systemOrange();
    case Name::previewInk: return grey(0.137);
    case Name::previewPaper: return rgb(0.949, 0.941, 0.922);
    }
    // Only a value outside the enum reaches here, and it gives an invalid QColor.
    return {};
}

QColor RendivoPalette::color(Name name, const QWidget* widget) {
    // A null widget resolves against a default-constructed QPalette.
    return color(name, widget ? widget->palette() : QPalette());
}

QColor RendivoPalette::withOpacity(QColor color, qreal opacity) {
    // Alpha is multiplied rather than replaced: the light accentSoft at alpha 0.13 with opacity
    // 0.5 becomes 0.065.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void RendivoPalette::setTextColor(QWidget* label, const QColor& color) {
    QPalette own = label->palette();
    own.setColor(QPalette::WindowText, color);
    label->setPalette(own);
}

QPalette RendivoPalette::darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ToolTipText, Qt::white);
    // This runs after Window is set, because the accent it reads depends on the appearance that
    // Window decides.
    applyAccentTint(p);
    return p;
}

void RendivoPalette::applyAccentTint(QPalette& palette) {
    const QColor accent = color(Name::accent, palette);
    const QColor onAccent = color(Name::onAccent, palette);
    // Only the active and inactive groups change; the disabled highlight keeps the palette's own
    // colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, onAccent);
    }
}

}  // namespace rendivo

/*
 * Turns the home screen's named colours and text styles into a concrete QColor or QFont for one
 * widget. Both read the widget's palette or font and fall back to defaults when the widget is
 * null. Colours split on whether the window colour counts as dark, and text styles scale the
 * widget's point size by a fixed factor per style.
 */
#include "app/HomeLook.h"

#include <QWidget>

namespace rendivo::homelook {

namespace {

bool isDark(const QWidget* widget) {
    // A null widget gets a default-constructed palette, so the answer follows the application's
    // default look.
    const QPalette palette = widget ? widget->palette() : QPalette();
    // Dark means the window colour's lightness is below one half. A window of lightness 0.2 picks
    // the dark values, and one of 0.8 picks the light ones.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

}  // namespace

QColor colour(Colour name, const QWidget* widget) {
    const bool dark = isDark(widget);
    const QPalette palette = widget ? widget->palette() : QPalette();
    switch (name) {
    case Colour::accent: return dark ? rgb(0.435, 0.812, 0.757) : rgb(0.157, 0.498, 0.459);
    case Colour::accentSoft: return dark ? rgb(0.655, 0.89, 0.855, 0.2) : rgb(0.157, 0.498, 0.459, 0.13);
    // In the light look the background and text colours come from the palette, not fixed values,
    // so they follow the system theme.
    case Colour::background: return dark ? rgb(0.129, 0.129, 0.129) : palette.color(QPalette::Window);
    case Colour::surface: return dark ? rgb(1, 1, 1, 0.045) : rgb(0, 0, 0, 0.035);
    case Colour::hairline: return dark ? rgb(1, 1, 1, 0.09) : rgb(0, 0, 0, 0.09);
    case Colour::secondaryText: return dark ? rgb(0.655, 0.647, 0.627) : palette.color(QPalette::PlaceholderText);
    case Colour::tertiaryText: {
        QColor c = dark ? rgb(0.655, 0.647, 0.627) : palette.color(QPalette::WindowText);
        // Tertiary text is the secondary colour (dark) or the window text (light) with its opacity
        // lowered.
        c.setAlphaF(dark ? 0.55f : 0.3f);
        return c;
    }
    // Warning and destructive are the same in both looks.
    case Colour::warning: return QColor(255, 149, 0);
    case Colour::destructive: return QColor(255, 59, 48);
    }
    // Reached only for a value outside the enum; it returns an invalid colour.
    return {};
}

QFont font(TextStyle style, const QWidget* widget) {
    QFont f = widget ? widget->font() : QFont();
    // A font sized in pixels reports a point size of -1, so it scales from 10 points instead: its
    // title becomes 16 points.
    const double base = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    switch (style) {
    case TextStyle::title: f.setPointSizeF(base * 1.6); break;
    case TextStyle::title2: f.setPointSizeF(base * 1.35); break;
    case TextStyle::headline:
        f.setPointSizeF(base * 1.1);
        f.setWeight(QFont::DemiBold);
        break;
    case TextStyle::subheadline: f.setPointSizeF(base * 0.95); break;
    case TextStyle::callout: f.setPointSizeF(base); break;
    // A 13-point widget font gives a caption of 11.05 points.
    case TextStyle::caption: f.setPointSizeF(base * 0.85); break;
    case TextStyle::caption2: f.setPointSizeF(base * 0.8); break;
    }
    return f;
}

}  // namespace rendivo::homelook

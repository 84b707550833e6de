#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace rendivo {

// The application's named colours. A dynamic colour has a light and a dark
// variant and is resolved from the palette it is drawn with each time, so a
// change of the desktop's colours redraws with the other variant without
// recreating anything; a fixed colour is the same in both.
//
// Qt 6.4 hands no colour-scheme hint to widgets, so the appearance is read
// from the palette itself: dark when its window background is dark. The
// light variants of the system roles (background, the three text colours)
// come from that palette too. Any thread; no state.
class RendivoPalette {
public:
    enum class Appearance { light, dark };
    enum class Name {
        accent,
        accentSoft,
        onAccent,
        background,
        surface,
        controlFill,
        elevatedFill,
        hairline,
        primaryText,
        secondaryText,
        tertiaryText,
        recording,
        destructive,
        success,
        warning,
        previewInk,
        previewPaper,
    };

    static Appearance appearance(const QPalette& palette);
    // The colour of `name` as drawn with `palette`.
    static QColor color(Name name, const QPalette& palette);
    // The same with the widget's own palette (inherited from its parents).
    static QColor color(Name name, const QWidget* widget);

    static QColor accent(const QWidget* w) { return color(Name::accent, w); }
    static QColor accentSoft(const QWidget* w) { return color(Name::accentSoft, w); }
    static QColor onAccent(const QWidget* w) { return color(Name::onAccent, w); }
    static QColor background(const QWidget* w) { return color(Name::background, w); }
    static QColor surface(const QWidget* w) { return color(Name::surface, w); }
    static QColor controlFill(const QWidget* w) { return color(Name::controlFill, w); }
    static QColor elevatedFill(const QWidget* w) { return color(Name::elevatedFill, w); }
    static QColor hairline(const QWidget* w) { return color(Name::hairline, w); }
    static QColor primaryText(const QWidget* w) { return color(Name::primaryText, w); }
    static QColor secondaryText(const QWidget* w) { return color(Name::secondaryText, w); }
    static QColor tertiaryText(const QWidget* w) { return color(Name::tertiaryText, w); }
    static QColor recording(const QWidget* w) { return color(Name::recording, w); }
    static QColor destructive(const QWidget* w) { return color(Name::destructive, w); }
    static QColor success(const QWidget* w) { return color(Name::success, w); }
    static QColor warning(const QWidget* w) { return color(Name::warning, w); }
    static QColor previewInk() { return color(Name::previewInk, QPalette()); }
    static QColor previewPaper() { return color(Name::previewPaper, QPalette()); }

    // `color` at `opacity` times its own alpha.
    static QColor withOpacity(QColor color, qreal opacity);
    // Draws the label's text (its window-text role) in `color`; only the
    // label's own palette changes.
    static void setTextColor(QWidget* label, const QColor& color);
    // A palette of the dark appearance, tinted with its accent, for the
    // floating surfaces that stay dark whatever the desktop's colours.
    static QPalette darkPalette();
    // Sets the palette's highlight roles to the accent, so that Qt's own
    // controls (selections, focus, check marks) take it as their tint.
    static void applyAccentTint(QPalette& palette);
};

}  // namespace rendivo

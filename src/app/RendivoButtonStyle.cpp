/*
 * Turns a button's role and state into label and fill colours, border, opacity and scale, and its
 * size into font and padding. Filled roles lower their base colour's opacity while hovered or
 * pressed, and pressing takes precedence. Secondary changes only on hover, and tertiary switches
 * from transparent to the surface fill on hover. Every secondary button has a border, and so does
 * any role under increased contrast.
 */
#include "app/RendivoButtonStyle.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"

namespace rendivo {

namespace {

using Name = RendivoPalette::Name;

// The fill of a filled role: pressing wins over hovering.
QColor stateFill(const QColor& base, const RendivoButtonStyle::State& s, qreal hoverOpacity, qreal pressOpacity) {
    // For example, a primary button both hovered and pressed gets the accent at 0.8 opacity, not
    // 0.9.
    if (s.pressed)
        return RendivoPalette::withOpacity(base, pressOpacity);
    if (s.hovered)
        return RendivoPalette::withOpacity(base, hoverOpacity);
    return base;
}

}  // namespace

RendivoButtonStyle::Look RendivoButtonStyle::look(const State& s, const QPalette& p) const {
    Look look;
    switch (role) {
    case Role::primary:
        look.label = RendivoPalette::color(Name::onAccent, p);
        look.fill = stateFill(RendivoPalette::color(Name::accent, p), s, 0.9, 0.8);
        break;
    case Role::secondary:
        look.label = RendivoPalette::color(Name::primaryText, p);
        // Pressing does not change the fill.
        look.fill = RendivoPalette::color(Name::elevatedFill, p);
        if (s.hovered)
            look.fill = RendivoPalette::withOpacity(look.fill, 0.85);
        break;
    case Role::tertiary:
        look.label = RendivoPalette::color(s.hovered ? Name::primaryText : Name::secondaryText, p);
        // An unhovered tertiary button has a transparent fill, so only its label shows.
        look.fill = s.hovered ? RendivoPalette::color(Name::surface, p) : QColor(Qt::transparent);
        break;
    case Role::destructive:
        look.label = Qt::white;
        look.fill = stateFill(RendivoPalette::color(Name::destructive, p), s, 0.9, 0.8);
        break;
    case Role::recording:
        look.label = Qt::white;
        look.fill = stateFill(RendivoPalette::color(Name::recording, p), s, 0.92, 0.8);
        break;
    }
    // Under increased contrast the border uses the secondary text colour, otherwise the hairline
    // colour. Roles other than secondary get no border unless contrast is increased.
    if (role == Role::secondary || s.increasedContrast)
        look.border = RendivoPalette::color(s.increasedContrast ? Name::secondaryText : Name::hairline, p);
    look.opacity = s.enabled ? 1.0 : kDisabledOpacity;
    // This scale is the pressed end state; the button itself eases towards it by press progress.
    look.scale = s.pressed ? kPressedScale : 1.0;
    return look;
}

QFont RendivoButtonStyle::font(const QFont& base) const {
    return size == Size::regular ? rendivoFont(RendivoTextStyle::subheadline, base, QFont::DemiBold)
                                 : rendivoFont(RendivoTextStyle::headline, base);
}

QMargins RendivoButtonStyle::padding() const {
    // Regular buttons get 13 px of padding at the sides and 6 px above and below; the other size
    // gets 18 px and 10 px.
    return size == Size::regular ? QMargins(13, 6, 13, 6) : QMargins(18, 10, 18, 10);
}

}  // namespace rendivo

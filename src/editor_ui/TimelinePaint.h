#pragma once

#include <QColor>

class QWidget;

namespace rendivo {

// A colour by what it means; the views resolve the roles against their
// palette at paint time, so that a change of appearance needs no new layout.
struct TimelinePaint {
    enum class Role {
        accent,
        primary,
        secondary,
        tertiary,
        windowBackground,
        orange,
        red,
        green,
        yellow,
        gray,
        pink,
        black,
        custom,  // `custom`, an annotation's own colour
    };
    Role role = Role::primary;
    double opacity = 1;
    QColor custom;

    bool operator==(const TimelinePaint&) const = default;
};

// The role by the short name the timeline and lane code use.
using PaintRole = TimelinePaint::Role;

// The colours of one paint: the roles resolved once against a widget's palette.
class TimelineColors {
public:
    explicit TimelineColors(const QWidget& widget);

    QColor operator()(const TimelinePaint& paint) const;

private:
    QColor base(const TimelinePaint& paint) const;

    QColor m_accent, m_primary, m_secondary, m_tertiary, m_background, m_red, m_green, m_orange;
};

}  // namespace rendivo

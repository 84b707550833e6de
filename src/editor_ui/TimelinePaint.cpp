/*
 * Turns a TimelinePaint into a concrete QColor for one widget. The constructor reads the widget's
 * palette colours once. base picks the colour for the paint's role, and the call operator applies
 * the paint's opacity to it, so a layout built without a widget can be painted in any appearance.
 */
#include "editor_ui/TimelinePaint.h"

#include "app/RendivoPalette.h"

namespace rendivo {

TimelineColors::TimelineColors(const QWidget& widget)
    : m_accent(RendivoPalette::accent(&widget)),
      m_primary(RendivoPalette::primaryText(&widget)),
      m_secondary(RendivoPalette::secondaryText(&widget)),
      m_tertiary(RendivoPalette::tertiaryText(&widget)),
      m_background(RendivoPalette::background(&widget)),
      m_red(RendivoPalette::destructive(&widget)),
      m_green(RendivoPalette::success(&widget)),
      m_orange(RendivoPalette::warning(&widget)) {}

QColor TimelineColors::operator()(const TimelinePaint& paint) const {
    return RendivoPalette::withOpacity(base(paint), paint.opacity);
}

// Yellow, gray, pink and black are fixed colours, not read from the palette, and custom returns
// the paint's own colour. A role value outside the enum falls back to the primary text colour.
QColor TimelineColors::base(const TimelinePaint& paint) const {
    switch (paint.role) {
    case PaintRole::accent: return m_accent;
    case PaintRole::primary: return m_primary;
    case PaintRole::secondary: return m_secondary;
    case PaintRole::tertiary: return m_tertiary;
    case PaintRole::windowBackground: return m_background;
    case PaintRole::orange: return m_orange;
    case PaintRole::red: return m_red;
    case PaintRole::green: return m_green;
    case PaintRole::yellow: return QColor(255, 204, 0);
    case PaintRole::gray: return QColor(142, 142, 147);
    case PaintRole::pink: return QColor(255, 45, 85);
    case PaintRole::black: return Qt::black;
    case PaintRole::custom: return paint.custom;
    }
    return m_primary;
}

}  // namespace rendivo

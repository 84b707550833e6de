#include "editor_ui/TimelinePaint.h"

#include "app/RendivoPalette.h"

namespace rendivo {

using Role = TimelinePaint::Role;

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

QColor TimelineColors::base(const TimelinePaint& paint) const {
    switch (paint.role) {
    case Role::accent: return m_accent;
    case Role::primary: return m_primary;
    case Role::secondary: return m_secondary;
    case Role::tertiary: return m_tertiary;
    case Role::windowBackground: return m_background;
    case Role::orange: return m_orange;
    case Role::red: return m_red;
    case Role::green: return m_green;
    case Role::yellow: return QColor(255, 204, 0);
    case Role::gray: return QColor(142, 142, 147);
    case Role::pink: return QColor(255, 45, 85);
    case Role::black: return Qt::black;
    case Role::custom: return paint.custom;
    }
    return m_primary;
}

}  // namespace rendivo

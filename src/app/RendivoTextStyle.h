#pragma once

#include <QFont>

#include <optional>

namespace rendivo {

// The text styles the screens name, sized relative to the application's
// font (taken as the body size) so that they follow the desktop's font
// setting.
enum class RendivoTextStyle { body, headline, subheadline, callout, footnote, caption, caption2, title2, title };

// `base` in `style`; `weight` replaces the style's own weight when given.
QFont rendivoFont(RendivoTextStyle style, const QFont& base, std::optional<QFont::Weight> weight = std::nullopt);

}  // namespace rendivo

#pragma once

#include <QFont>

#include <optional>

class QWidget;

namespace rendivo {

// The text styles the screens name, sized relative to the application's
// font (taken as the body size) so that they follow the desktop's font
// setting.
enum class RendivoTextStyle { body, headline, subheadline, callout, footnote, caption, caption2, title3, title2, title };

// `base` in `style`; `weight` replaces the style's own weight when given.
QFont rendivoFont(RendivoTextStyle style, const QFont& base, std::optional<QFont::Weight> weight = std::nullopt);

// Sizes `font` to `pixels` logical pixels on `widget`'s screen, keeping the
// fraction (a pixel size would round 19.5 to 20): set in points, as pixels
// × 72 ÷ the widget's logical dpi.
void setLogicalPixelSize(QFont& font, double pixels, const QWidget& widget);
// The size `font` has on `widget`'s screen, in logical pixels.
double logicalPixelSize(const QFont& font, const QWidget& widget);

}  // namespace rendivo

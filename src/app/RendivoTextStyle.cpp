/*
 * Derives text-style fonts from a base font by scaling its size by a per-style ratio to the body
 * size and setting a weight. It also converts between fractional logical pixels and points using
 * the widget's logical dpi.
 */
#include "app/RendivoTextStyle.h"

#include <QWidget>

#include <algorithm>

namespace rendivo {

namespace {

struct Metrics {
    double sizeOverBody;
    QFont::Weight weight;
};

// Sizes relative to the body text, in the proportions of a 13-point body.
Metrics metricsOf(RendivoTextStyle style) {
    // Every enumerator returns inside the switch; the line after it only serves a value outside
    // the enum, treated as body.
    switch (style) {
    case RendivoTextStyle::body: return {1.0, QFont::Normal};
    case RendivoTextStyle::headline: return {1.0, QFont::Bold};
    case RendivoTextStyle::subheadline: return {11.0 / 13.0, QFont::Normal};
    case RendivoTextStyle::callout: return {12.0 / 13.0, QFont::Normal};
    case RendivoTextStyle::footnote: return {10.0 / 13.0, QFont::Normal};
    case RendivoTextStyle::caption: return {10.0 / 13.0, QFont::Normal};
    case RendivoTextStyle::caption2: return {10.0 / 13.0, QFont::Normal};
    case RendivoTextStyle::title3: return {15.0 / 13.0, QFont::Normal};
    case RendivoTextStyle::title2: return {17.0 / 13.0, QFont::Normal};
    case RendivoTextStyle::title: return {22.0 / 13.0, QFont::Normal};
    }
    return {1.0, QFont::Normal};
}

}  // namespace

QFont rendivoFont(RendivoTextStyle style, const QFont& base, std::optional<QFont::Weight> weight) {
    const Metrics m = metricsOf(style);
    QFont font = base;
    // A base sized in points is scaled exactly. A base sized in pixels is rounded half up: a 15 px
    // base as title3 gives 15 × 15/13 ≈ 17.3, so 17 px, and never less than 1.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * m.sizeOverBody);
    else
        font.setPixelSize(std::max(1, int(base.pixelSize() * m.sizeOverBody + 0.5)));
    font.setWeight(weight.value_or(m.weight));
    return font;
}

void setLogicalPixelSize(QFont& font, double pixels, const QWidget& widget) {
    // Clamped to half a pixel; at 96 dpi, 19.5 pixels become 14.625 points.
    font.setPointSizeF(std::max(pixels, 0.5) * 72.0 / widget.logicalDpiY());
}

double logicalPixelSize(const QFont& font, const QWidget& widget) {
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * widget.logicalDpiY() / 72.0;
    return font.pixelSize();
}

}  // namespace rendivo

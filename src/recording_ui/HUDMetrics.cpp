#include "recording_ui/HUDMetrics.h"

#include "app/RendivoTextStyle.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace rendivo {

QFont HUDMetrics::font(const QFont& desktop, double size, QFont::Weight weight) {
    QFont font = desktop;
    if (desktop.pointSizeF() > 0)
        font.setPointSizeF(desktop.pointSizeF() * size / kBodySize);
    else
        font.setPixelSize(std::max(1, int(std::lround(desktop.pixelSize() * size / kBodySize))));
    font.setWeight(weight);
    return font;
}

int HUDMetrics::textLength(const QWidget& widget, const QFont& text, double length) {
    const double body = logicalPixelSize(widget.font(), widget);
    const double textPixels = logicalPixelSize(text, widget);
    if (!(body > 0) || !(textPixels > 0))
        return int(std::ceil(length));
    // The text's size in the platform's points, and the characters the width holds at it.
    const double size = kBodySize * textPixels / body;
    const double characters = length / (0.5 * size);
    // An average character of running text, capitals and spaces included
    // (a font's own average is often narrower than its words).
    static const QString sample = QStringLiteral("The Quick Brown Fox Jumps Over The Lazy Dog");
    const double average = QFontMetricsF(text).horizontalAdvance(sample) / double(sample.size());
    return int(std::ceil(characters * average));
}

}  // namespace rendivo

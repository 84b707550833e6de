/*
 * Draws the hatch of a removed range. stripes computes the diagonal lines in rectangle-local
 * coordinates, and paint fills the rectangle, clips to it and strokes them.
 */
#include "editor_ui/CutStripes.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace rendivo {

std::vector<QLineF> CutStripes::stripes(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    std::vector<QLineF> lines;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return lines;
    // For w = 10 and h = 5 the stripes start at x = −5, 2 and 9; the reserve of (15 / 7) + 1 = 3
    // matches.
    lines.reserve(std::size_t((w + h) / kSpacing) + 1);
    for (double x = -h; x < w; x += kSpacing)
        lines.emplace_back(x, h, x + h, 0);
    return lines;
}

void CutStripes::paint(QPainter& painter, const QRectF& rect) const {
    if (rect.isEmpty())
        return;
    painter.save();
    QColor fill = color;
    fill.setAlphaF(float(color.alphaF() * kFillOpacity));
    painter.fillRect(rect, fill);
    painter.setClipRect(rect, Qt::IntersectClip);
    QColor stroke = color;
    stroke.setAlphaF(float(color.alphaF() * kStrokeOpacity));
    painter.setPen(QPen(stroke, kStrokeWidth));
    // The stripes are local to the rectangle, so the painter moves to its corner. save and restore
    // give back the caller's clip, pen and transform.
    painter.translate(rect.topLeft());
    const std::vector<QLineF> lines = stripes(rect.size());
    painter.drawLines(lines.data(), int(lines.size()));
    painter.restore();
}

}  // namespace rendivo

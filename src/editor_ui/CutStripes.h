#pragma once

#include <QColor>
#include <QLineF>
#include <QRectF>

#include <vector>

class QPainter;

namespace rendivo {

// The hatch of a removed range: a tinted fill crossed by 45° stripes rising
// to the right, 7 px apart.
struct CutStripes {
    static constexpr double kFillOpacity = 0.25;
    static constexpr double kStrokeOpacity = 0.55;
    static constexpr double kStrokeWidth = 1.5;
    static constexpr double kSpacing = 7;

    QColor color;

    // The stripes of a w × h rectangle with its origin at the top-left
    // corner, unclipped: from (x, h) to (x + h, 0) for x = −h, −h + 7, …
    // while x < w. None for an empty rectangle.
    static std::vector<QLineF> stripes(QSizeF size);

    // Fills `rect` and strokes its stripes, clipped to it.
    void paint(QPainter& painter, const QRectF& rect) const;
};

}  // namespace rendivo

#pragma once

// The drawing rules every whiteboard and annotation picture rests on, kept
// here so that the exported frames, the live annotation overlay and the
// whiteboard (which include this header) draw and measure alike: the drawing
// colour of a WhiteboardColor, the smoothed path of a freehand stroke, and the
// one font and text measure of every whiteboard and annotation text.
//
// Nothing here keeps state; every function may run on any thread at once.
// Coordinates are those of the caller's drawing (y down, as QPainter draws).

#include "model/WhiteboardColor.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>

class QImage;
class QPainter;

namespace rendivo {

// Text is sized in the drawing's own units: on a picture of 72 dpi a point
// is one pixel, and unlike a pixel size a point size keeps its fraction.
inline constexpr int kDotsPerMeterAt72Dpi = 2835;

// The colour's components in sRGB (our generic RGB space), alpha 1. A
// drawer that needs another alpha sets it on its copy.
QColor drawingColor(const WhiteboardColor& color);

// A move to the first point, one quadratic curve per further point ending at
// the midpoint with the previous point as control, and a line to the last
// point; empty without points. A span, so that strokes kept in any list
// are drawn without a copy.
QPainterPath smoothedStrokePath(std::span<const QPointF> points);

// A string with the font and the colour it is drawn in, and nothing else:
// left-aligned, lines break only at the string's own line breaks.
struct AttributedText {
    QString string;
    QFont font;
    QColor color;
    double size = 0;  // as asked; the font holds it only when measuring accepts it
};

// The desktop's general font at medium weight and `size` units of the
// drawing (fraction kept, unhinted).
AttributedText whiteboardAttributedText(const QString& string, const QColor& color, double size);

// The frame the text needs within 4000 × 4000, each side rounded up and
// increased by 2; none when the size of the text is not finite, not
// positive or above 4000 (the font system never sees it).
std::optional<QSizeF> measuredTextSize(const AttributedText& text);

// Marks `image` as 72 dpi, where a point of a font is one pixel, so that text
// drawn on it is sized in the drawing's own units with its fraction kept.
void useDrawingUnitsForText(QImage& image);

// The string with each of its line breaks ("\n", "\r\n" or "\r") as one
// line separator: a text layout breaks lines at the separator alone.
QString withLineSeparators(QString string);

// Lays the text out into `frame` from its top-left corner and draws it;
// nothing for a size that measuring refuses.
void drawAttributedText(QPainter& painter, const AttributedText& text, const QRectF& frame);

}  // namespace rendivo

#pragma once

#include <QPointF>

class QPainter;
class QString;

namespace rendivo {

// The label of the hold-to-undo feedback ("Undo" under the ring, "✓ Undo"
// as the confirmation): the desktop's general font at 11 px, semibold, white
// at `alpha`, horizontally centred on `point`'s x with the top of its line
// at its y, over a soft black shadow at 0.6 × `alpha`. Nothing at alpha 0.
// Draws in the painter's own coordinates (origin top left).
void drawUndoLabel(QPainter& painter, const QString& text, double alpha, QPointF point);

// The label's box for `text` at `point`, as drawUndoLabel lays it out.
QRectF undoLabelRect(const QString& text, QPointF point);

}  // namespace rendivo

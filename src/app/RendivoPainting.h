#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;
class QPainterPath;
class QPixmap;

namespace rendivo {

// Drawing shared by the style's pieces: one rounded shape, filled, with an
// optional 1 px border drawn inside it, and a colour blend for eased looks.

// The rounded rectangle of `rect` with corners of `radius`.
QPainterPath rendivoRoundedShape(const QRectF& rect, qreal radius);
// Fills the shape (a transparent fill draws nothing) and strokes `border`
// inside its edge.
void paintRendivoShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                       const std::optional<QColor>& border = std::nullopt);
// `from` at t = 0, `to` at t = 1, each channel (alpha included) linearly.
QColor mixColors(const QColor& from, const QColor& to, qreal t);
// A filled, antialiased circle `side` points across on a transparent pixmap
// for a label (a status dot), sharp at `devicePixelRatio`.
QPixmap rendivoDotPixmap(const QColor& color, int side, qreal devicePixelRatio);

}  // namespace rendivo

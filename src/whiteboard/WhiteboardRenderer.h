#pragma once

// Draws the whole whiteboard (document, the stroke and the shape being drawn,
// the pointer) at any pixel size. The same function paints the window's
// canvas on the GUI thread and every frame of the whiteboard video on the
// recorder's thread, at the same time: it touches only the painter it is
// given, the image cache and the drawer's own layer cache, and makes its
// fonts and text layouts on the thread that draws.

#include "model/WhiteboardDocument.h"
#include "whiteboard/WhiteboardPointer.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace rendivo {

class WhiteboardImageCache;
class WhiteboardLayerCache;

// Fills (0, 0, pixel size) with opaque white and draws the canvas scaled by
// pixel width ÷ max(canvas width, 1) in both directions, origin at the top
// left: items, strokes, the active stroke, the draft item, the pointer. A
// pixel area of another aspect ratio cuts off the canvas's bottom or leaves
// its own bottom white. Draws nothing outside (0, 0, pixel size), and
// nothing at all for an empty or negative pixel size;
// skips an element whose geometry is not finite. The painter's state is the
// same afterwards.
//
// With `layers`, the items and strokes come from the drawer's kept picture
// where that gives the same pixels (a whole-pixel area at the painter's
// origin on an unscaled raster picture), drawn again only where the board
// changes; the stroke being drawn, the draft and the pointer are drawn on
// it every time.
void drawWhiteboard(const WhiteboardDocument& document, const std::optional<WhiteboardStroke>& activeStroke,
                    const std::optional<WhiteboardItem>& draftItem, const std::optional<WhiteboardPointer>& pointer,
                    QSizeF canvasSize, QSizeF pixelSize, QPainter& painter, WhiteboardImageCache& cache,
                    WhiteboardLayerCache* layers = nullptr);

// The parts, each in canvas units on the painter as it is.

// Where each part may put ink, in canvas units, without the antialiased
// edge: never smaller than what it draws; a null rectangle for a part that
// draws nothing.
QRectF whiteboardItemInkBounds(const WhiteboardItem& item);
QRectF whiteboardStrokeInkBounds(const WhiteboardStroke& stroke);

// An image stretched into its frame (a grey 0.9 box when the cache has
// none), a text, an arrow, or a rectangle outlined inside its frame.
void drawWhiteboardItem(const WhiteboardItem& item, QPainter& painter, WhiteboardImageCache& cache);
// A line of `width` through the smoothed points, round at its ends and
// joins; a disc of diameter `width` for one point; nothing without points.
void drawWhiteboardStroke(const WhiteboardStroke& stroke, QPainter& painter);
// The text laid out from 4 units above its frame; "Text" in grey 0.6 for an
// empty one.
void drawWhiteboardText(const WhiteboardText& text, QPainter& painter);
// A shaft of at least 3.2 units with a filled head 3.2 widths long and 2.6
// wide at `end`; nothing for an arrow of length 0.5 or less.
void drawWhiteboardArrow(const WhiteboardArrow& arrow, QPainter& painter);

}  // namespace rendivo

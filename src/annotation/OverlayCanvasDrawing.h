#pragma once

// What the live overlay's canvas shows of a take's annotation session: the
// visible marks, the mark being drawn, the pointer and the hold-to-undo
// feedback. Kept apart from the canvas widget so that a frame can be drawn
// onto any image, with or without a window. GUI thread (it reads the session).
//
// A frame is two layers: the marks, which change only with the session's
// document, source or edited text, and what moves over them (the mark being
// drawn, the pointer, the undo feedback), which the canvas redraws alone.

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace rendivo {

class LiveAnnotationSession;

// How the canvas's pixels reach the screen. `translucent`: a compositing
// manager blends them. `opaque`: without one, where every pixel the window
// keeps shows as it is, so marks are drawn at full opacity (see
// flattenForOpaqueWindow).
enum class CanvasSurface { translucent, opaque };

// Draws one frame of the canvas into `painter`, whose origin is the
// canvas's top left (y downwards), `size` being the canvas's size.
void drawCanvas(QPainter& painter, QSizeF size, const LiveAnnotationSession& session,
                CanvasSurface surface = CanvasSurface::translucent);
// The first layer alone: the visible marks.
void drawCanvasMarks(QPainter& painter, QSizeF size, const LiveAnnotationSession& session, CanvasSurface surface);
// The second layer alone; answers a rectangle holding all it painted
// (empty when nothing).
QRectF drawCanvasMoving(QPainter& painter, QSizeF size, const LiveAnnotationSession& session,
                        CanvasSurface surface);

// Whether anything on the canvas moves by itself and needs the redraw timer:
// a pointer, a mark being drawn, an undo hold, or an undo flash that has not
// ended at the session's time.
bool canvasAnimates(const LiveAnnotationSession& session);
// Whether a visible mark is still growing (its reveal not whole at the
// session's time).
bool canvasMarksReveal(const LiveAnnotationSession& session);

// The pointer's base size on a canvas `height` tall.
double overlayPointerSize(double height);

}  // namespace rendivo

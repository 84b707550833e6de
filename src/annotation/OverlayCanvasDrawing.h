#pragma once

// What the live overlay's canvas shows of a take's annotation session: the
// visible marks, the mark being drawn, the pointer and the hold-to-undo
// feedback. Kept apart from the canvas widget so that a frame can be drawn
// onto any image, with or without a window. GUI thread (it reads the session).

#include <QSizeF>

class QPainter;

namespace rendivo {

class LiveAnnotationSession;

// Draws one frame of the canvas into `painter`, whose origin is the
// canvas's top left (y downwards), `size` being the canvas's size.
void drawCanvas(QPainter& painter, QSizeF size, const LiveAnnotationSession& session);

// Whether anything on the canvas moves by itself and needs the redraw timer:
// a pointer, a mark being drawn, an undo hold, or an undo flash that has not
// ended at the session's time.
bool canvasAnimates(const LiveAnnotationSession& session);

// The pointer's base size on a canvas `height` tall.
double overlayPointerSize(double height);

}  // namespace rendivo

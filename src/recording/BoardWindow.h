#pragma once

#include "model/WhiteboardDocument.h"

#include <QRectF>

#include <functional>

class QScreen;

namespace rendivo {

// The whiteboard's content as a take uses it. GUI thread.
class BoardContent {
public:
    virtual ~BoardContent() = default;

    // The board's current document; a new board has an empty 1600 × 1000 one.
    virtual const WhiteboardDocument& document() const = 0;
    // Removes the shared pointer from the board (no effect without one).
    virtual void clearPointer() = 0;
};

// The whiteboard window of a take, hidden when made. GUI thread.
class BoardWindow {
public:
    virtual ~BoardWindow() = default;

    virtual BoardContent& content() = 0;
    virtual bool isVisible() const = 0;
    // Positions the window on `screen` when it was hidden, brings it to the
    // front, reports the canvas frame, then the visibility (true).
    virtual void show(QScreen* screen) = 0;
    // Orders the window out; reports the visibility (false).
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual void setOnVisibilityChange(std::function<void(bool visible)> callback) = 0;
    // The canvas frame on screen, bottom-left screen coordinates.
    virtual void setOnCanvasScreenFrameChange(std::function<void(const QRectF& frame)> callback) = 0;
};

}  // namespace rendivo

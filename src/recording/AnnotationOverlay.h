#pragma once

#include "capture/CaptureSpace.h"

#include <QRectF>

#include <functional>

namespace rendivo {

// The overlay window that shows a take's annotations over the capture.
// GUI thread.
class AnnotationOverlay {
public:
    virtual ~AnnotationOverlay() = default;

    // The area the overlay covers.
    virtual QRectF screenFrame() const = 0;
    // Set when closed, cleared when shown again.
    virtual bool isClosed() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Moves over `space` (ignored unless wider and higher than 10 points).
    virtual void updateFrame(const CaptureSpace& space) = 0;
    // Takes the mouse and shows the palette only in annotate mode; redraws.
    virtual void applyMode() = 0;
    // Closes the overlay: marks it closed, hides it and drops its canvas.
    virtual void tearDown() = 0;
    // Called when the palette asks to go back to interact mode.
    virtual void setOnRequestInteract(std::function<void()> callback) = 0;
};

}  // namespace rendivo

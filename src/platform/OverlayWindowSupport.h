#pragma once

#include <QRegion>
#include <QtGlobal>

namespace rendivo {

// What the live annotation overlay needs of the X11 window system beyond
// Qt: the window's bounding shape, so that a display capture that leaves our
// windows out only hides what the overlay really paints, and whether a
// compositing manager shows translucent pixels, and the keyboard focus it
// borrows while the presenter draws. GUI thread; the window id is
// a native window of the toolkit's own connection.
class OverlayWindowSupport {
public:
    virtual ~OverlayWindowSupport() = default;

    // Limits the window to `region` (window pixels); an empty region leaves
    // the window no pixel at all. QWidget::setMask cannot say that: it takes
    // an empty region as no mask.
    virtual void setBoundingShape(quintptr windowId, const QRegion& region) = 0;
    // Gives the window back its whole rectangle.
    virtual void clearBoundingShape(quintptr windowId) = 0;
    // Whether the screen's compositing manager selection has an owner; true
    // where the platform composes windows itself (offscreen, Wayland).
    virtual bool compositingManagerRunning() = 0;
    // The window that holds the keyboard focus now; 0 for none (or where
    // the platform does not say).
    virtual quintptr focusedWindow() = 0;
    // Gives the keyboard focus to `windowId` (any client's window), when it
    // is still there and shown; nothing otherwise.
    virtual void giveFocusTo(quintptr windowId) = 0;
};

}  // namespace rendivo

#pragma once

#include "platform/OverlayWindowSupport.h"

namespace rendivo {

// On the toolkit's own X11 connection, with the X Shape extension. Off X11
// (offscreen, Wayland) shapes are not set and a compositor is assumed.
class XcbOverlayWindowSupport : public OverlayWindowSupport {
public:
    void setBoundingShape(quintptr windowId, const QRegion& region) override;
    void clearBoundingShape(quintptr windowId) override;
    bool compositingManagerRunning() override;
    quintptr focusedWindow() override;
    void giveFocusTo(quintptr windowId) override;
};

}  // namespace rendivo

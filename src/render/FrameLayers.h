#pragma once

// The layers a frame is built of above the screen, bottom to top. The frame
// renderer calls each in this order for every frame, after it has drawn the
// screen with its letterbox and zoom; a layer whose picture is missing (the
// whiteboard panel without a whiteboard frame, the webcam without a camera
// frame) is not called. The base class draws nothing.

#include "render/FrameGeometry.h"

class QImage;
class QPainter;

namespace rendivo {

class FrameRenderer;
class OverlaySprites;
struct RenderPlan;

// What a layer draws with. The painter is on the destination in QImage
// coordinates (geometry.imagePoint/imageRect convert); everything is looked
// up at `sourceTime`, the recording time of the frame.
struct LayerFrame {
    QPainter& painter;
    FrameGeometry& geometry;
    const RenderPlan& plan;
    double sourceTime;
    const QImage* camera;      // null when the frame has none
    const QImage* whiteboard;  // null when the frame has none
    OverlaySprites& sprites;
    FrameRenderer& renderer;
};

class FrameLayers {
public:
    virtual ~FrameLayers() = default;

    virtual void whiteboardPanel(LayerFrame&) {}  // dimming, shadow, panel, border; sets geometry.whiteboard
    virtual void annotations(LayerFrame&) {}      // annotations and the presenter's pointer
    virtual void cursorHighlight(LayerFrame&) {}
    virtual void clickRipples(LayerFrame&) {}
    virtual void webcam(LayerFrame&) {}           // shadow, picture
    virtual void sceneDip(LayerFrame&) {}
    virtual void keyBadge(LayerFrame&) {}
    virtual void captionBadge(LayerFrame&) {}     // the topmost layer
};

}  // namespace rendivo

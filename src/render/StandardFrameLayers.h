#pragma once

// The layers of every previewed and exported frame above the screen: the
// whiteboard panel, the annotations and the presenter's pointer, the cursor
// highlight, click ripples, the webcam picture, the scene dip, and the key
// and caption badges. Each is looked up in the plan at the frame's source
// time and drawn with the frame's geometry; the shadows, masks, rings and
// badges come from the renderer's sprite cache.
//
// Keeps no state between frames (the annotation bitmap is the renderer's),
// so one instance serves one FrameRenderer on its thread.

#include "render/FrameLayers.h"

#include <QString>

namespace rendivo {

struct CaptionSegment;
struct RenderPlan;
struct KeyEvent;
struct TextBadgeStyle;

class StandardFrameLayers : public FrameLayers {
public:
    void whiteboardPanel(LayerFrame& frame) override;
    void annotations(LayerFrame& frame) override;
    void cursorHighlight(LayerFrame& frame) override;
    void clickRipples(LayerFrame& frame) override;
    void webcam(LayerFrame& frame) override;
    void sceneDip(LayerFrame& frame) override;
    void keyBadge(LayerFrame& frame) override;
    void captionBadge(LayerFrame& frame) override;

    // The height in output pixels of the webcam picture at `sourceTime` on
    // an output `outputHeight` high, whether or not it is shown.
    static double webcamPictureHeight(const RenderPlan& plan, double sourceTime, double outputHeight);

    // The badge styles for an output of `width` × `height` pixels.
    static TextBadgeStyle captionStyle(double fontScale, double width, double height);
    static TextBadgeStyle keyStyle(double width, double height);
    // Sprite keys: the caption's changes with its identity and its text.
    static QString captionSpriteKey(const CaptionSegment& segment);
    static QString keySpriteKey(const KeyEvent& event);
};

}  // namespace rendivo

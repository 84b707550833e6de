#pragma once

// Draws one finished frame, for the preview and for the export alike, from
// the screen, camera and whiteboard pictures of one instant and the
// composition's RenderPlan: the zoomed screen over a dark or blurred
// letterbox, then the layers of FrameLayers bottom to top.
//
// One renderer per compositor, used on the compositor's thread one frame at
// a time; no lock. Between frames it keeps only its sprite cache and the
// blur's buffers, so frames render identically in any order.
//
// Time model: the zoom is read at the output time (the source time when
// there is none); every other layer is looked up at the source time.

#include "render/FrameGeometry.h"
#include "render/FrameLayers.h"
#include "render/LetterboxBlur.h"
#include "render/OverlaySprites.h"

#include <QImage>

#include <memory>
#include <optional>

namespace rendivo {

struct RenderPlan;

class FrameRenderer {
public:
    // Without layers only the screen is drawn.
    explicit FrameRenderer(std::unique_ptr<FrameLayers> layers = nullptr);

    // Fills all of `destination`, whose size decides the output size (the
    // plan's outputSize is not read). A null frame pointer or a null image
    // means the frame has none. Never throws: a part that fails is left out.
    void render(const QImage* screen, const QImage* camera, const QImage* whiteboard,
                std::optional<double> outputTime, const RenderPlan& plan, double sourceTime,
                QImage& destination) noexcept;

    OverlaySprites& sprites() { return m_sprites; }

private:
    void drawScreen(const QImage& screen, const RenderPlan& plan, FrameGeometry& geometry, QImage& target);
    void drawLayers(const QImage* camera, const QImage* whiteboard, const RenderPlan& plan, double sourceTime,
                    FrameGeometry& geometry, QImage& target) noexcept;

    std::unique_ptr<FrameLayers> m_layers;
    OverlaySprites m_sprites;
    LetterboxBlur m_blur;
    QImage m_working;  // for destinations that are not 32-bit
};

}  // namespace rendivo

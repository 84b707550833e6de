#pragma once

// Draws one finished frame, for the preview and for the export alike, from
// the screen, camera and whiteboard pictures of one instant and the
// composition's RenderPlan: the zoomed screen over a dark or blurred
// letterbox, then the layers of FrameLayers bottom to top.
//
// One renderer per compositor, used on the compositor's thread one frame at
// a time; no lock. Between frames it keeps only its sprite cache and
// buffers it reuses (the blur's, and a working picture for destinations
// that are not 32-bit), so frames render identically in any order.
//
// Time model: the zoom is read at the output time (the source time when
// there is none); every other layer is looked up at the source time.
//
// The annotation layer draws into one output-sized bitmap the renderer keeps
// and reuses while the output size stays the same.

#include "render/FrameGeometry.h"
#include "render/FrameLayers.h"
#include "render/LetterboxBlur.h"
#include "render/LiveAnnotationRenderer.h"
#include "render/OverlaySprites.h"
#include "render/PlanarResampler.h"

#include "model/LiveAnnotationItem.h"
#include "model/NormalizedPoint.h"
#include "platform/Yuv420Frame.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

struct RenderPlan;

class FrameRenderer {
public:
    // Pictures are shrunk with high-quality filtering only below this factor.
    static constexpr double kHighQualityShrinkBelow = 0.9;

    // Without layers only the screen is drawn; StandardFrameLayers draws
    // every layer of a previewed or exported frame.
    explicit FrameRenderer(std::unique_ptr<FrameLayers> layers = nullptr);

    // Fills all of `destination`, whose size decides the output size (the
    // plan's outputSize is not read). A null frame pointer or a null image
    // means the frame has none. Never throws: a part that fails is left out.
    void render(const QImage* screen, const QImage* camera, const QImage* whiteboard,
                std::optional<double> outputTime, const RenderPlan& plan, double sourceTime,
                QImage& destination) noexcept;

    // The same frame as render() in the encoder's 4:2:0 format, from a
    // 4:2:0 screen picture of any size: the screen and the background are
    // written in place (copied where the whole screen lies unscaled on whole
    // chroma blocks, resampled through the zoom otherwise) and only the
    // layers are drawn in BGRA, on a transparent picture blended over it
    // where they cover anything. Returns false, drawing nothing that counts,
    // for a frame that needs the BGRA path (see drawsPlanar).
    bool renderPlanar(const Yuv420Frame& screen, const QImage* camera, const QImage* whiteboard,
                      std::optional<double> outputTime, const RenderPlan& plan, double sourceTime,
                      Yuv420Frame& destination) noexcept;
    // Whether a `screenSize` picture makes a planar frame of `outputSize` at
    // `zoomTime`: every frame but one with the blurred background showing
    // beside the screen, which is drawn in BGRA only.
    static bool drawsPlanar(QSize screenSize, QSize outputSize, const RenderPlan& plan, double zoomTime);

    OverlaySprites& sprites() { return m_sprites; }

    // Whether the frame at `zoomTime` shows the whole screen, uncropped by
    // the zoom (the time render() reads the zoom at).
    static bool showsWholeScreen(const RenderPlan& plan, double zoomTime);

    // The warm yellow of the cursor highlight and the pale yellow of click
    // ripples, shared by every renderer.
    static const QColor& highlightColor();
    static const QColor& clickColor();

    // A white sprite as `color` at `opacity` (clamped to 0…1) times the
    // sprite's own alpha, premultiplied: every output channel is the input
    // alpha times the colour's component (or 1 for alpha) times the opacity.
    static QImage tint(const QColor& color, double opacity, const QImage& image);
    // Every channel multiplied by `opacity` clamped to 0…1; unchanged from 0.999 on.
    static QImage applyOpacity(double opacity, const QImage& image);

    struct AnnotationPicture {
        QImage image;  // shares the renderer's bitmap
        QRect area;    // holds everything drawn; the rest is transparent
    };
    // The marks and the presenter's pointer of one frame on a transparent
    // `width` × `height` picture (integer parts), drawn through `mapping`
    // (recorded point to QImage coordinates) with widths relative to `scale`.
    // The next call clears the bitmap: drop the picture before then. None
    // when the bitmap cannot be made.
    std::optional<AnnotationPicture> renderAnnotations(const std::vector<LiveAnnotationItem>& items,
                                            std::optional<NormalizedPoint> pointer,
                                            const std::vector<NormalizedPoint>& trail, const RenderPlan& plan,
                                            const LiveAnnotationRenderer::PointMapping& mapping, double sourceTime,
                                            double scale, double width, double height);

private:
    void drawScreen(const QImage& screen, const RenderPlan& plan, FrameGeometry& geometry, QImage& target);
    void drawLayers(const QImage* camera, const QImage* whiteboard, const RenderPlan& plan, double sourceTime,
                    FrameGeometry& geometry, QImage& target) noexcept;

    std::unique_ptr<FrameLayers> m_layers;
    OverlaySprites m_sprites;
    LetterboxBlur m_blur;
    QImage m_working;  // for destinations that are not 32-bit
    QImage m_overlay;  // the layers of a planar frame, transparent outside m_overlayDrawn
    QRect m_overlayDrawn;
    PlanarResampler m_resampler;  // the screen of planar frames that are not copied
    QImage m_annotationContext;  // null until a frame draws annotations or a pointer
    QRect m_annotationArea;      // what the last use drew into it
};

}  // namespace rendivo

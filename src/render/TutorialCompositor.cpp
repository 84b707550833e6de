#include "render/TutorialCompositor.h"

#include "model/LogCategories.h"
#include "platform/SerialQueue.h"
#include "render/FrameRenderer.h"
#include "render/StandardFrameLayers.h"

#include <cmath>
#include <exception>

namespace rendivo {

struct TutorialCompositor::Renderer {
    explicit Renderer(std::unique_ptr<FrameLayers> layers)
        : renderer(layers ? std::move(layers) : std::make_unique<StandardFrameLayers>()) {}

    // A source that fails to give its picture leaves that picture out.
    static const QImage* source(VideoCompositionRequest& request, std::int32_t trackID, QSize bounds = {}) {
        try {
            const QImage* image =
                bounds.isEmpty() ? request.sourceFrame(trackID) : request.fittedSourceFrame(trackID, bounds);
            return image && !image->isNull() ? image : nullptr;
        } catch (const std::exception& error) {
            qCWarning(log::playback, "No source frame of track %d: %s", int(trackID), error.what());
            return nullptr;
        }
    }

    // The camera only ever shows as the webcam picture: read it shrunk in
    // the decoder's conversion to the picture's height, so that neither a
    // full-size conversion nor a second shrink of the whole picture is
    // spent on it. A camera taller than wide would then be cropped below
    // the picture's size: it is read whole.
    static const QImage* cameraSource(VideoCompositionRequest& request, const RenderPlan& plan,
                                      double sourceTime, QSize output) {
        const double height =
            std::ceil(StandardFrameLayers::webcamPictureHeight(plan, sourceTime, output.height()));
        if (!(height >= 1 && height <= OverlaySprites::kLargestSide))
            return source(request, *plan.cameraTrackID);
        const QImage* camera =
            source(request, *plan.cameraTrackID, QSize(OverlaySprites::kLargestSide, static_cast<int>(height)));
        if (camera && camera->width() < camera->height())
            return source(request, *plan.cameraTrackID);
        return camera;
    }

    void render(VideoCompositionRequest& request) {
        const auto instruction = request.instruction();
        const auto* ours = dynamic_cast<const TutorialCompositionInstruction*>(instruction.get());
        if (!ours) {
            request.finish(CompositorError::unexpectedInstruction);
            return;
        }
        const RenderPlan& plan = ours->plan();
        const double outputTime = request.compositionTime().seconds();
        const double sourceTime = plan.timeline.cuts().empty() ? outputTime : plan.timeline.sourceTime(outputTime);
        if (std::optional<Yuv420Frame> planar = request.renderContext().newPlanarBuffer();
            planar && renderPlanar(request, plan, outputTime, sourceTime, *planar)) {
            request.finish(std::move(*planar));
            return;
        }
        std::optional<QImage> buffer = request.renderContext().newPixelBuffer();
        if (!buffer || buffer->isNull()) {
            request.finish(CompositorError::noOutputBuffer);
            return;
        }
        // Unzoomed, the whole screen is drawn at most at the output size: the
        // decoder's own conversion pass shrinks it, and no second pass over
        // the full picture is needed.
        const QSize screenBounds = FrameRenderer::showsWholeScreen(plan, outputTime) ? buffer->size() : QSize();
        const QImage* screen = source(request, plan.screenTrackID, screenBounds);
        const QImage* camera = plan.cameraTrackID ? cameraSource(request, plan, sourceTime, buffer->size()) : nullptr;
        const QImage* whiteboard = plan.whiteboardTrackID ? source(request, *plan.whiteboardTrackID) : nullptr;
        renderer.render(screen, camera, whiteboard, outputTime, plan, sourceTime, *buffer);
        request.finish(std::move(*buffer));
    }

    // A frame whose screen needs no drawing in BGRA, composed in the
    // encoder's format; false (nothing finished) where it cannot be, and the
    // BGRA path draws it. Unzoomed, the screen is read fitted to the output
    // as on the BGRA path; zoomed, at its full size, and the renderer
    // resamples the part in view.
    bool renderPlanar(VideoCompositionRequest& request, const RenderPlan& plan, double outputTime,
                      double sourceTime, Yuv420Frame& target) {
        const QSize size(target.width, target.height);
        const QSize bounds = FrameRenderer::showsWholeScreen(plan, outputTime) ? size : QSize();
        const Yuv420Frame* screen = nullptr;
        try {
            screen = request.fittedPlanarSourceFrame(plan.screenTrackID, bounds);
        } catch (const std::exception&) {
            return false;  // the BGRA path reads it again and reports
        }
        if (!screen || !screen->isValid() ||
            !FrameRenderer::drawsPlanar(QSize(screen->width, screen->height), size, plan, outputTime))
            return false;
        const QImage* camera = plan.cameraTrackID ? cameraSource(request, plan, sourceTime, size) : nullptr;
        const QImage* whiteboard = plan.whiteboardTrackID ? source(request, *plan.whiteboardTrackID) : nullptr;
        return renderer.renderPlanar(*screen, camera, whiteboard, outputTime, plan, sourceTime, target);
    }

    FrameRenderer renderer;
};

TutorialCompositor::TutorialCompositor(std::unique_ptr<FrameLayers> layers)
    : m_renderer(std::make_shared<Renderer>(std::move(layers))),
      m_queue(std::make_unique<SerialQueue>(QString::fromLatin1(kQueueLabel))) {}

TutorialCompositor::~TutorialCompositor() {
    // Queued jobs now find the renderer gone and drop their requests; the
    // queue's destructor runs through them quickly and joins.
    m_renderer.reset();
    m_queue.reset();
}

void TutorialCompositor::startRequest(std::shared_ptr<VideoCompositionRequest> request) {
    if (!request)
        return;
    std::weak_ptr<Renderer> weak = m_renderer;
    m_queue->async([weak, request = std::move(request)] {
        if (const auto renderer = weak.lock())
            renderer->render(*request);
    });
}

}  // namespace rendivo

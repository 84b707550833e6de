#include "render/TutorialCompositor.h"

#include "model/LogCategories.h"
#include "platform/SerialQueue.h"
#include "render/FrameRenderer.h"
#include "render/StandardFrameLayers.h"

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

    void render(VideoCompositionRequest& request) {
        const auto instruction = request.instruction();
        const auto* ours = dynamic_cast<const TutorialCompositionInstruction*>(instruction.get());
        if (!ours) {
            request.finish(CompositorError::unexpectedInstruction);
            return;
        }
        std::optional<QImage> buffer = request.renderContext().newPixelBuffer();
        if (!buffer || buffer->isNull()) {
            request.finish(CompositorError::noOutputBuffer);
            return;
        }
        // Read in place: the instruction is immutable and shared by every
        // frame, and a plan holds every mouse and pointer sample of the take.
        const RenderPlan& plan = ours->plan();
        const double outputTime = request.compositionTime().seconds();
        // Unzoomed, the whole screen is drawn at most at the output size: the
        // decoder's own conversion pass shrinks it, and no second pass over
        // the full picture is needed.
        const QSize screenBounds = FrameRenderer::showsWholeScreen(plan, outputTime) ? buffer->size() : QSize();
        const QImage* screen = source(request, plan.screenTrackID, screenBounds);
        const QImage* camera = plan.cameraTrackID ? source(request, *plan.cameraTrackID) : nullptr;
        const QImage* whiteboard = plan.whiteboardTrackID ? source(request, *plan.whiteboardTrackID) : nullptr;
        const double sourceTime = plan.timeline.cuts().empty() ? outputTime : plan.timeline.sourceTime(outputTime);
        renderer.render(screen, camera, whiteboard, outputTime, plan, sourceTime, *buffer);
        request.finish(std::move(*buffer));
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

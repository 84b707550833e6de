#pragma once

// Draws every frame of a video composition made by `videoComposition`.
//
// Owned by whoever plays or exports; requests may be started from any
// thread. Each is moved to the compositor's own serial queue
// ("com.rendivo.compositor"), so frames are drawn one at a time in arrival
// order and the one FrameRenderer, with its caches, is only touched there.
// A queued request holds the compositor weakly: once the compositor is
// destroyed, requests still queued are dropped without an answer, and the
// destructor waits only for the frame being drawn at that moment.

#include "render/FrameLayers.h"
#include "render/VideoCompositionRequest.h"

#include <memory>

namespace rendivo {

class FrameRenderer;
class SerialQueue;

class TutorialCompositor {
public:
    static constexpr const char* kQueueLabel = "com.rendivo.compositor";

    // Null draws every standard layer; a bare FrameLayers draws the screen only.
    explicit TutorialCompositor(std::unique_ptr<FrameLayers> layers = nullptr);
    ~TutorialCompositor();

    TutorialCompositor(const TutorialCompositor&) = delete;
    TutorialCompositor& operator=(const TutorialCompositor&) = delete;

    // Queues the request; it is finished on the compositor's thread.
    void startRequest(std::shared_ptr<VideoCompositionRequest> request);
    // Has no effect: requests already queued are still drawn and finished.
    void cancelAllPendingRequests() {}

private:
    struct Renderer;
    std::shared_ptr<Renderer> m_renderer;
    std::unique_ptr<SerialQueue> m_queue;
};

}  // namespace rendivo

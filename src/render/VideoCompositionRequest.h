#pragma once

#include "platform/MediaSample.h"
#include "render/CompositorError.h"
#include "render/VideoComposition.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace rendivo {

// Where a compositor gets the buffers it draws into.
class VideoRenderContext {
public:
    virtual ~VideoRenderContext() = default;
    // A new buffer of the render size, or none when the pool has none to give.
    virtual std::optional<QImage> newPixelBuffer() = 0;
};

// Hands out 32-bit BGRA pictures of one size. With a capacity it keeps that
// many buffers and hands out again one whose picture nobody holds any more
// (a player's frames, once the view let go of them) before it allocates
// another. Used from the compositor's thread; the pictures may be released
// on any thread.
class ImageRenderContext final : public VideoRenderContext {
public:
    explicit ImageRenderContext(QSize size, int capacity = 0) : m_size(size), m_capacity(capacity) {}
    std::optional<QImage> newPixelBuffer() override;

private:
    using Buffer = std::shared_ptr<std::vector<uchar>>;

    QSize m_size;
    int m_capacity;
    std::vector<Buffer> m_pool;
};

// One frame to compose, made by whoever plays or exports the composition.
// The compositor calls every method on its own thread and finishes each
// request at most once; a request it drops is never finished.
class VideoCompositionRequest {
public:
    virtual ~VideoCompositionRequest() = default;

    virtual MediaTime compositionTime() const = 0;
    virtual std::shared_ptr<const VideoCompositionInstruction> instruction() const = 0;
    virtual VideoRenderContext& renderContext() = 0;
    // The picture of a source track at the composition time; null or a null
    // image where the track has none.
    virtual const QImage* sourceFrame(std::int32_t trackID) = 0;
    // As sourceFrame, shrunk to fit within `bounds` keeping its aspect where
    // the request's decoders can: for a picture drawn whole at that size.
    // The compositor draws whatever size comes back.
    virtual const QImage* fittedSourceFrame(std::int32_t trackID, QSize bounds) {
        (void)bounds;
        return sourceFrame(trackID);
    }

    virtual void finish(QImage composed) = 0;
    virtual void finish(CompositorError error) = 0;
};

}  // namespace rendivo

#pragma once

#include "platform/MediaSample.h"
#include "platform/Yuv420Frame.h"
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
    // A 4:2:0 picture of the render size for a frame composed in the
    // encoder's format; none where the destination takes BGRA only.
    virtual std::optional<Yuv420Frame> newPlanarBuffer() { return std::nullopt; }
};

// Hands out 32-bit BGRA pictures of one size. With a capacity it keeps that
// many buffers and hands out again one whose picture nobody holds any more
// (a player's frames, once the view let go of them) before it allocates
// another. Used from the compositor's thread; the pictures may be released
// on any thread.
class ImageRenderContext final : public VideoRenderContext {
public:
    enum class Planar { no, yes };
    explicit ImageRenderContext(QSize size, int capacity = 0, Planar planar = Planar::no)
        : m_size(size), m_capacity(capacity), m_planar(planar) {}
    std::optional<QImage> newPixelBuffer() override;
    // With Planar::yes, pooled like the BGRA buffers.
    std::optional<Yuv420Frame> newPlanarBuffer() override;

private:
    using Buffer = std::shared_ptr<std::vector<uchar>>;

    QSize m_size;
    int m_capacity;
    Planar m_planar;
    std::vector<Buffer> m_pool;
    std::vector<Yuv420Frame> m_planarPool;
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
    // As fittedSourceFrame in 4:2:0 (see VideoTrackDecoder::
    // fittedPlanarFrameAt; an empty `bounds` asks for the full picture):
    // null where the track's decoder cannot give it, and the compositor then
    // reads the BGRA picture.
    virtual const Yuv420Frame* fittedPlanarSourceFrame(std::int32_t trackID, QSize bounds) {
        (void)trackID;
        (void)bounds;
        return nullptr;
    }

    virtual void finish(QImage composed) = 0;
    // A frame composed in a buffer of newPlanarBuffer(); only requests whose
    // context gives such buffers are finished this way.
    virtual void finish(Yuv420Frame composed) {
        (void)composed;
        finish(CompositorError::noOutputBuffer);
    }
    virtual void finish(CompositorError error) = 0;
};

}  // namespace rendivo

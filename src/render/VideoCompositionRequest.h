#pragma once

#include "platform/MediaSample.h"
#include "render/CompositorError.h"
#include "render/VideoComposition.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>

namespace rendivo {

// Where a compositor gets the buffers it draws into.
class VideoRenderContext {
public:
    virtual ~VideoRenderContext() = default;
    // A new buffer of the render size, or none when the pool has none to give.
    virtual std::optional<QImage> newPixelBuffer() = 0;
};

// Hands out a fresh 32-bit BGRA picture of one size for every frame.
class ImageRenderContext final : public VideoRenderContext {
public:
    explicit ImageRenderContext(QSize size) : m_size(size) {}
    std::optional<QImage> newPixelBuffer() override {
        QImage image(m_size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return std::nullopt;
        return image;
    }

private:
    QSize m_size;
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

    virtual void finish(QImage composed) = 0;
    virtual void finish(CompositorError error) = 0;
};

}  // namespace rendivo

#pragma once

#include "platform/MediaSample.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

namespace rendivo {

// Makes the small picture of a live camera preview from a BGRA camera frame:
// the middle of the frame cut to the target's shape (the picture fills the
// target and is cropped, never letterboxed), scaled down by libswscale in
// one pass and, when asked, mirrored. Runs on the camera's thread, once per
// frame, so it keeps its scaler between frames of the same size. One per
// thread; not thread-safe.
class CameraPreviewScaler {
public:
    enum class Mirroring { none, horizontal };

    CameraPreviewScaler();
    ~CameraPreviewScaler();

    CameraPreviewScaler(const CameraPreviewScaler&) = delete;
    CameraPreviewScaler& operator=(const CameraPreviewScaler&) = delete;

    // The picture of `frame` at `target` pixels (QImage::Format_RGB32); none
    // for an empty target or a frame that is not a valid BGRA frame.
    std::optional<QImage> scale(const VideoFrame& frame, QSize target, Mirroring mirroring);

    // The part of a `source`-sized picture that fills `target` when scaled:
    // the whole width or the whole height, centred. Its left edge is moved
    // left onto a 16-pixel boundary, which keeps the rows aligned for the
    // scaler, at the cost of a few pixels off centre.
    static QRect fillCrop(QSize source, QSize target);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo

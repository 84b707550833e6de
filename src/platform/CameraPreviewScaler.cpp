/*
 * Builds a preview image from a BGRA camera frame. fillCrop picks the centred part that has the
 * target's shape, and scale points libswscale at that part's top-left pixel with the frame's own
 * stride, so nothing is copied first. The result is written straight into a QImage's rows, and for
 * a mirror each row is then reversed. The scaler is kept in Impl and remade only when the crop
 * size or target size changes.
 */
#include "platform/CameraPreviewScaler.h"

#include "platform/FfmpegUtil.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace rendivo {

struct CameraPreviewScaler::Impl {
    ffmpeg::SwsContextPtr scaler;
    QSize from;  // what `scaler` was made for
    QSize to;

    SwsContext* scalerFor(QSize source, QSize target) {
        if (!scaler || source != from || target != to) {
            scaler = ffmpeg::makeSwsContext(source.width(), source.height(), AV_PIX_FMT_BGRA, target.width(),
                                            target.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR);
            from = source;
            to = target;
        }
        return scaler.get();
    }
};

CameraPreviewScaler::CameraPreviewScaler() : d(std::make_unique<Impl>()) {}

CameraPreviewScaler::~CameraPreviewScaler() = default;

QRect CameraPreviewScaler::fillCrop(QSize source, QSize target) {
    if (source.isEmpty() || target.isEmpty())
        return {};
    // Compare the shapes without rounding: source.w / source.h against target.w / target.h.
    const std::int64_t sourceSpan = std::int64_t(source.width()) * target.height();
    const std::int64_t targetSpan = std::int64_t(target.width()) * source.height();
    if (sourceSpan > targetSpan) {
        // Wider than the target: keep the height, cut the sides.
        const int width = std::max(1, int(targetSpan / target.height()));
        int left = (source.width() - width) / 2;
        left -= left % 16;
        return {left, 0, width, source.height()};
    }
    // Taller (or the same shape): keep the width, cut top and bottom.
    const int height = std::max(1, int(sourceSpan / target.width()));
    return {0, (source.height() - height) / 2, source.width(), height};
}

std::optional<QImage> CameraPreviewScaler::scale(const VideoFrame& frame, QSize target, Mirroring mirroring) {
    if (target.isEmpty() || frame.format != PixelFormat::BGRA || !frame.isValid())
        return std::nullopt;
    const QRect crop = fillCrop(QSize(frame.width, frame.height), target);
    if (crop.isEmpty())
        return std::nullopt;
    QImage picture(target, QImage::Format_RGB32);  // BGRA in memory on little-endian machines
    if (picture.isNull())
        return std::nullopt;
    const VideoPlane& plane = frame.planes[0];
    // Row offset is crop.top() × stride and column offset is 4 bytes per pixel; sws_scale then
    // reads crop.height() rows from there.
    const std::uint8_t* src[4] = {plane.data + std::size_t(crop.top()) * std::size_t(plane.stride) +
                                      std::size_t(crop.left()) * 4,
                                  nullptr, nullptr, nullptr};
    const int srcStride[4] = {plane.stride, 0, 0, 0};
    std::uint8_t* dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    ffmpeg::check(sws_scale(d->scalerFor(crop.size(), target), src, srcStride, 0, crop.height(), dst, dstStride),
                  "sws_scale");
    if (mirroring == Mirroring::horizontal) {
        for (int y = 0; y < picture.height(); ++y) {
            // Each pixel is one 32-bit word, so reversing words mirrors the row without mixing
            // channels.
            auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
            std::reverse(row, row + picture.width());
        }
    }
    return picture;
}

}  // namespace rendivo

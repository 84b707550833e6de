#pragma once

#include "platform/MediaSample.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace rendivo {

// Turns the pictures a webcam sends (packed YUYV 4:2:2 or MJPEG) into BGRA
// frames: libavcodec decodes MJPEG, libswscale converts. One converter per
// stream; not thread-safe.
class CameraFrameConverter {
public:
    enum class InputFormat { YUYV, MJPEG };

    // `bytesPerLine`: the row stride of YUYV input (0: 2 × width).
    CameraFrameConverter(InputFormat format, int width, int height, int bytesPerLine = 0);
    ~CameraFrameConverter();

    CameraFrameConverter(const CameraFrameConverter&) = delete;
    CameraFrameConverter& operator=(const CameraFrameConverter&) = delete;

    // The BGRA picture of `size` bytes at `data`, stamped `presentationTimeNs`;
    // none when the data is short or does not decode (a torn MJPEG frame).
    std::optional<VideoFrame> convert(const std::uint8_t* data, std::size_t size, HostTimeNs presentationTimeNs);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo

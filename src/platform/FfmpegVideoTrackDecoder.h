#pragma once

#include "platform/VideoTrackDecoder.h"

#include <memory>

namespace rendivo {

// The track decoder on libavformat/libavcodec/libswscale; HEVC and H.264
// alike. A read seeks (AVSEEK_FLAG_BACKWARD, to the key frame at or before
// the time) only when it goes back or jumps ahead past a key frame; reads
// that move forward continue the open decoder. Frame times are the codec's
// best-effort timestamps, so variable rates and frames the capture dropped
// read right. Not thread-safe: one reader at a time.
class FfmpegVideoTrackDecoder final : public VideoTrackDecoder {
public:
    struct Options {
        // Output frames are scaled down to fit within it, keeping their
        // aspect; empty keeps the natural size.
        QSize maxOutputSize;
    };

    // Opens the first video track of `path` (a regular file). Throws an
    // Error when the file does not open or has no decodable video track.
    FfmpegVideoTrackDecoder(const QString& path, const Options& options);
    explicit FfmpegVideoTrackDecoder(const QString& path) : FfmpegVideoTrackDecoder(path, Options{}) {}
    ~FfmpegVideoTrackDecoder() override;

    FfmpegVideoTrackDecoder(const FfmpegVideoTrackDecoder&) = delete;
    FfmpegVideoTrackDecoder& operator=(const FfmpegVideoTrackDecoder&) = delete;

    static VideoTrackDecoderFactory factory(const Options& options = {});

    VideoFrame frameAt(MediaTime fileTime) override;
    VideoFrame fittedFrameAt(MediaTime fileTime, QSize bounds) override;
    VideoFrame frameNear(MediaTime fileTime, double toleranceSeconds) override;
    std::optional<Yuv420Frame> fittedPlanarFrameAt(MediaTime fileTime, QSize bounds) override;
    QSize naturalSize() const override;
    Statistics statistics() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo

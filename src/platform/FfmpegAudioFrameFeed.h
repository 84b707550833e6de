#pragma once

#include "platform/MediaSample.h"

#include <cstdint>
#include <functional>
#include <memory>

extern "C" {
struct AVCodecContext;
struct AVFrame;
}

namespace rendivo {

// Turns captured audio blocks, whatever their sample format, rate and
// channel count, into whole frames of an opened audio encoder on the
// track's own sample timeline: it resamples, skips what would fall before
// the encoder's priming delay, bridges dropped blocks with silence (or jumps
// when the hole is very long) and hands every whole frame to `send`.
//
// Used on the movie writer's encoder thread only. Every FFmpeg failure is
// thrown as an "FFmpeg" Error; `send` may throw as well.
class FfmpegAudioFrameFeed {
public:
    using Send = std::function<void(AVFrame* frame)>;

    // `codec` is the opened encoder; it outlives the feed.
    FfmpegAudioFrameFeed(const AVCodecContext& codec, Send send);
    ~FfmpegAudioFrameFeed();

    FfmpegAudioFrameFeed(const FfmpegAudioFrameFeed&) = delete;
    FfmpegAudioFrameFeed& operator=(const FfmpegAudioFrameFeed&) = delete;

    void push(const AudioBlock& block);
    // At the end of the track: what the resampler still holds, then the
    // rest as a last, possibly short, frame. Nothing before the first block.
    void finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

}  // namespace rendivo

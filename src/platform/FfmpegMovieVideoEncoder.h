#pragma once

#include "platform/MovieWriter.h"

#include <memory>

extern "C" {
struct AVCodecContext;
struct AVFrame;
}

namespace rendivo {

// A movie track's video encoder: libx265 (HEVC) or libx264 (H.264 High)
// opened with what a take needs, and the conversion of captured frames into
// its pictures (BT.709, scaled when a window changed size).
// It decides the encoder's options: fast presets and an average bit rate,
// which keep a 1080p60 take real time on two cores; no frame reordering,
// lookahead or scene cuts, so that a fragment reaches the disk without
// frames held back; and how the work is shared out among threads that keep
// the opener's priority. It also decides the warm-up: the pictures the
// encoder is given before the take so that the cost of its first frames
// falls on whoever makes it (during the countdown), not on the take.
//
// Made on the movie writer's owner thread (addTrack), used afterwards on its
// encoder thread only. Every FFmpeg failure is thrown as an "FFmpeg" Error.
class FfmpegMovieVideoEncoder {
public:
    // Opens the encoder for `track`. `globalHeader`: the container keeps the
    // codec's headers out of the packets.
    FfmpegMovieVideoEncoder(const MovieWriter::VideoTrack& track, bool globalHeader);
    ~FfmpegMovieVideoEncoder();

    FfmpegMovieVideoEncoder(const FfmpegMovieVideoEncoder&) = delete;
    FfmpegMovieVideoEncoder& operator=(const FfmpegMovieVideoEncoder&) = delete;

    AVCodecContext* context() const;

    // Runs the pictures through the encoder that its start-up needs for this
    // track (none for some); their packets never reach the file.
    void warmUp();
    // True for each of the warm-up's packets, which come out of the encoder
    // first: the caller drops them.
    bool takeWarmUpPacket();

    // `frame` converted into the encoder's picture, which stays valid until
    // the next call; the caller stamps its time and type.
    AVFrame* convert(const VideoFrame& frame);
    // After each picture sent: the encoder's threads start asynchronously,
    // and are kept on the process's CPUs as they come.
    void pictureSent();

private:
    struct State;
    std::unique_ptr<State> d;
};

}  // namespace rendivo

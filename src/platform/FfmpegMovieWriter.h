#pragma once

#include "platform/MovieWriter.h"

#include <memory>

namespace rendivo {

// The movie writer on FFmpeg: a QuickTime movie with one track, written as a
// fragmented movie (an empty movie header first, then fragments, each flushed
// to disk when complete), so that a process killed while recording leaves a
// readable file; where fragments end is MovieFragmentRule's. HEVC through
// libx265 or H.264 High through libx264 without frame reordering
// (FfmpegMovieVideoEncoder, opened and warmed up by `addTrack`), AAC audio.
// The file's timeline is the take's media timeline: a first sample at 0.4 s
// starts 0.4 s into the file.
//
// Threads: the owner calls every operation (serialised by its own lock);
// conversion (libswscale, libswresample), encoding and muxing run on one
// encoder thread per writer that drains a bounded queue. A failure on that
// thread turns the status to Failed; the owner sees it on its next call, and
// what the encoder and the muxer still hold is saved when it can be.
class FfmpegMovieWriter final : public MovieWriter {
public:
    // Opens `path` for writing. Throws an Error of domain "FFmpeg" when the
    // file cannot be created.
    FfmpegMovieWriter(const QString& path, const Options& options);
    ~FfmpegMovieWriter() override;

    FfmpegMovieWriter(const FfmpegMovieWriter&) = delete;
    FfmpegMovieWriter& operator=(const FfmpegMovieWriter&) = delete;

    static MovieWriterFactory factory();

    bool addTrack(const TrackSettings& settings) override;
    bool startWriting() override;
    bool isReadyForMoreInput() const override;
    bool append(const MediaSample& sample) override;
    bool finish() override;
    void cancel() override;
    Status status() const override;
    int samplesLeftOut() const override;
    std::optional<ErrorInfo> error() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo

#pragma once

#include "platform/MovieWriter.h"

#include <memory>

namespace rendivo {

// The movie writer on FFmpeg: a QuickTime movie with one track, written as a
// fragmented movie (an empty movie header first, then fragments, each flushed
// to disk when complete), so that a process killed while recording leaves a
// readable file. The header is on disk with the first packet (at the frame
// rate, the second), and the first fragment holds a little more than half a
// second (at the frame rate, up to the first frame more than half a second
// in, which it does not wait to encode; a capture's frames
// (Options::realTime) still queued when that one comes are not encoded, so
// that an encoder behind the clock does not hold it back), so that even a
// take killed in its first seconds keeps what it recorded; later fragments
// of samples that come steadily hold half the configured interval, and
// video key frames come every interval. A track whose frames may come seconds apart
// (MovieWriter::VideoTrack::longestFrameGapSeconds) is encoded without
// delay and cut at its first frame half a second past a fragment's start,
// key frame or not; its first fragment holds its first frame alone and
// reaches the disk, the header with it, once the second frame comes.
// HEVC through libx265 or H.264 High through libx264 without frame
// reordering, AAC audio. The file's timeline is the take's media timeline:
// a first sample at 0.4 s starts 0.4 s into the file.
// `addTrack` opens the encoder, and for HEVC at the frame rate also runs a
// few frames through it that never reach the file: the encoder's start-up
// then falls on whoever makes the writer (during the countdown), not on the
// take's first frames.
//
// Threads: the owner calls every operation (serialised by its own lock);
// conversion (libswscale, libswresample), encoding and muxing run on one
// encoder thread per writer that drains a bounded queue. A failure on that
// thread turns the status to Failed; the owner sees it on its next call.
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

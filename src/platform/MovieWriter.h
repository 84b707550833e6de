#pragma once

#include "model/Error.h"
#include "platform/MediaSample.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace rendivo {

enum class VideoCodec {
    HEVC,
    H264,  // written with the High profile, level chosen by the encoder
};

// The platform writer of one movie file with one track: what a track writer
// drives. Samples are appended on the caller's thread and encoded on the
// writer's own thread behind a bounded queue, so `append` never waits for the
// encoder: when the queue is full the writer is "not ready" and the caller
// drops the sample.
//
// Sequence: addTrack (once) → startWriting → append… → finish or cancel.
// Every appended sample carries its media time in `presentationTimeNs`; the
// file's timeline starts at media time 0. Sample memory must not change after
// it is appended (the writer reads it later, on its thread).
//
// All operations may be called from any thread but not concurrently; the
// owner serialises them (a track writer holds its lock around each call).
class MovieWriter {
public:
    // Numbered like the platform statuses that callers log.
    enum class Status { Unknown = 0, Writing = 1, Completed = 2, Failed = 3, Cancelled = 4 };

    struct VideoTrack {
        int width = 0;
        int height = 0;
        int frameRate = 30;       // expected frames per second
        VideoCodec codec = VideoCodec::HEVC;
        std::int64_t bitrateBps = 0;  // average bit rate
        int maxKeyFrameInterval = 60;  // frames; the encoder may place key frames more often
        // Longest time the owner lets pass between two frames, seconds: a
        // track written only when its picture changes sends a frame at least
        // this often. 0: frames come at the frame rate. With a gap longer
        // than a frame, frames are encoded without delay (the encoder holds
        // none back to share out work), and fragments are cut so that none
        // outgrows the fragment interval when the next frame comes this late.
        double longestFrameGapSeconds = 0;
    };
    struct AudioTrack {
        int sampleRate = 48000;  // of the encoded track; input is resampled to it
        int channels = 2;        // of the encoded track; input is mixed to it
        int bitrateBps = 160000;
    };
    using TrackSettings = std::variant<VideoTrack, AudioTrack>;

    struct Options {
        // Interval of the video key frames and longest movie fragment (those
        // of samples that come steadily hold half of it): everything before
        // the last complete fragment survives a crash.
        MediaTime fragmentInterval{2 * MediaTime::kMovieTimescale, MediaTime::kMovieTimescale};
        // Samples the queue holds before the writer reports "not ready"; 0
        // picks a default for the track's kind.
        int queueCapacity = 0;
        // The samples come from a capture, in real time: a writer may leave
        // out frames its encoder has fallen behind on rather than keep the
        // file on disk behind the clock (FfmpegMovieWriter: at the first
        // fragment's cut). Off, every sample given is written.
        bool realTime = false;
    };

    virtual ~MovieWriter() = default;

    // Adds the file's one track; false (with a reason in the log) when it
    // cannot: a second track, after writing started, unsupported settings.
    virtual bool addTrack(const TrackSettings& settings) = 0;
    // Writes the file header and starts the encoder thread. false on failure,
    // with status() Failed and error() set.
    virtual bool startWriting() = 0;
    // The queue has room for one more sample.
    virtual bool isReadyForMoreInput() const = 0;
    // Queues one sample. false when the writer is not writing, the queue is
    // full or the sample does not fit the track (wrong kind, no data).
    virtual bool append(const MediaSample& sample) = 0;
    // Encodes what is queued, drains the encoder, completes the file and
    // waits for all of it. true when status() is Completed.
    virtual bool finish() = 0;
    // Stops at once: queued samples are discarded and the file is closed
    // as it is (every complete fragment stays readable). Never removes it.
    virtual void cancel() = 0;

    virtual Status status() const = 0;
    // Samples append took that the file will not hold: a capture's frames
    // the encoder had fallen behind on (Options::realTime).
    virtual int samplesLeftOut() const { return 0; }
    // The reason of a Failed status.
    virtual std::optional<ErrorInfo> error() const = 0;
};

// Creates the writer of one QuickTime movie at `path` (the file is opened
// for writing at once). Throws an Error when it cannot.
using MovieWriterFactory =
    std::function<std::unique_ptr<MovieWriter>(const QString& path, const MovieWriter::Options& options)>;

}  // namespace rendivo

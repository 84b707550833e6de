#pragma once

#include "model/Error.h"
#include "platform/MediaSample.h"
#include "platform/MovieWriter.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace rendivo {

// Writes one track file of a take (a screen segment, system audio, camera,
// microphone, whiteboard) through a platform movie writer.
//
// The owner (a capture service) stamps every sample with the take's media
// time and hands it over from its one serial capture queue; the file's one
// track is made lazily from the first sample, the file starts at media time 0,
// samples that cannot be written in order are dropped and counted. At the end
// `finish` decides whether the file stays: a file that holds samples stays,
// also after a failure part-way; a file without samples is removed.
//
// No thread of its own: one lock guards the state and is held around every
// call into the platform writer except the waits: `finish` waits without it,
// and `cancel` hands the platform writer's stop (which joins its encoder) to
// a pool thread, so that neither the caller nor the capture queue waits for
// it. A failure of the platform writer reaches `onFailure` once, on a pool
// thread, never under the lock and never on the caller's queue.
//
// A video track is set up (its encoder opened) when the writer is made, from
// the kind's size, rate and codec, so that the first frame does not wait for it.
class SampleWriter {
public:
    struct Kind {
        struct Video {
            int width = 0;
            int height = 0;
            int frameRate = 30;
            VideoCodec codec = VideoCodec::HEVC;
            std::int64_t bitrate = 0;  // average, bits per second
            // A track written only when its picture changes: the longest time
            // its owner lets pass between two frames, seconds (0: frames come
            // at the frame rate). See MovieWriter::VideoTrack.
            double longestFrameGapSeconds = 0;
            bool operator==(const Video&) const = default;
        };
        // The encoding follows the first sample's format.
        struct Audio {
            bool operator==(const Audio&) const = default;
        };

        std::variant<Video, Audio> value;

        static Kind video(int width, int height, int frameRate, VideoCodec codec, std::int64_t bitrate,
                          double longestFrameGapSeconds = 0) {
            return Kind{Video{width, height, frameRate, codec, bitrate, longestFrameGapSeconds}};
        }
        static Kind audio() { return Kind{Audio{}}; }
        bool isVideo() const { return std::holds_alternative<Video>(value); }
        bool operator==(const Kind&) const = default;
    };

    struct Summary {
        int sampleCount = 0;
        std::optional<double> firstTime;  // seconds of media time
        std::optional<double> lastTime;
        int droppedCount = 0;
        bool operator==(const Summary&) const = default;
    };

    using FailureCallback = std::function<void(std::optional<ErrorInfo>)>;

    // Removes any file at `path` (a failure to remove is ignored) and creates
    // the platform writer. Throws RendivoError::writerFailed with the file
    // name when the writer cannot be created.
    SampleWriter(const QString& path, Kind kind, QString label, double fragmentIntervalSeconds,
                 const MovieWriterFactory& factory);
    // The same with the FFmpeg movie writer.
    SampleWriter(const QString& path, Kind kind, QString label, double fragmentIntervalSeconds);
    ~SampleWriter();

    SampleWriter(const SampleWriter&) = delete;
    SampleWriter& operator=(const SampleWriter&) = delete;

    // Set by the owner before the first sample.
    void setOnFailure(FailureCallback callback);

    // Appends `sample` at `mediaTime`; true when it was taken. Called on the
    // owner's capture queue.
    bool append(const MediaSample& sample, MediaTime mediaTime);
    // Ends the track at `end`, from any thread, at once: a later sample that
    // begins at or after it is not written, and an audio block that runs
    // past it is cut at the last whole sample frame before it, so that the
    // track holds nothing after `end`. Neither counts as dropped. An earlier
    // end stays; a track stopped while its later samples still come (its
    // stop awaits the stops before it) thus ends where the take did.
    void endAt(MediaTime end);
    // Completes the file, waiting for the encoder; true when the file stays
    // on disk. Called once, after the owner's queue has drained; blocks, so
    // never on the GUI thread.
    bool finish();
    // Refuses every later sample and returns at once; the platform writer is
    // stopped on a pool thread. The file is left for the owner to remove
    // (`finish` after `cancel` waits for the stop, then decides as always).
    void cancel();

    Summary summary() const;
    int notReadyCount() const;

    const QString& path() const { return m_path; }
    const QString& label() const { return m_label; }
    const Kind& kind() const { return m_kind; }

    // The AAC settings for a source format: the source rate when it is one of
    // the rates AAC keeps (8000 … 44100 Hz), else 48000 Hz; mono below two
    // channels, else stereo; 96000 b/s for mono, 160000 for stereo.
    static MovieWriter::AudioTrack audioTrackFor(int sourceSampleRate, int sourceChannels);

private:
    bool makeInput(const MediaSample* sample);
    void cancelInBackground();
    bool waitForBackgroundCancel();
    void reportFailure(std::optional<ErrorInfo> error);
    void removeFile();

    QString m_path;
    QString m_fileName;
    Kind m_kind;
    QString m_label;
    FailureCallback m_onFailure;
    // Shared with the pool job that stops it after a cancel; untouched here
    // until that job has ended.
    std::shared_ptr<MovieWriter> m_writer;
    QFuture<void> m_cancelling;

    mutable std::mutex m_lock;
    bool m_hasInput = false;
    bool m_isStarted = false;
    bool m_isFinished = false;
    std::optional<MediaTime> m_lastPresentationTime;
    std::optional<MediaTime> m_firstPresentationTime;
    std::optional<MediaTime> m_end;
    int m_pastEndCount = 0;
    int m_sampleCount = 0;
    int m_droppedCount = 0;
    int m_notReadyCount = 0;
    bool m_failureReported = false;
};

}  // namespace rendivo

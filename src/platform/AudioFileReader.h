#pragma once

#include "platform/MediaSample.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace rendivo {

// What a caller wants of the decoded audio: a sample format and, optionally,
// a rate and channel count that differ from the file's own (0 keeps the
// file's). A mono file read as stereo carries the same samples on both
// channels.
struct AudioReadFormat {
    SampleFormat format = SampleFormat::Float32;
    int sampleRate = 0;
    int channels = 0;
};

// One open audio file, read forward block by block. Used on one thread at a
// time; not thread-safe.
class AudioFileStream {
public:
    virtual ~AudioFileStream() = default;

    // False for a file without an audio stream, which reads as no blocks.
    virtual bool hasAudio() const = 0;
    // Rate and channel count of the delivered blocks (0 without audio).
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // The stream's length in delivered frames as the container states it, 0
    // when it does not. A hint only: a damaged header may claim anything.
    virtual std::int64_t frameCountHint() const = 0;

    // The next block of at most `maxFrames` frames (any size when ≤ 0), its
    // `presentationTimeNs` the time of its first frame on the file's own
    // timeline (the edit list applied). Nothing at the end of the stream.
    // Throws an "FFmpeg" Error naming the operation when decoding fails.
    virtual std::optional<AudioBlock> read(int maxFrames) = 0;
    // Positions the stream so that the next block begins at the first frame
    // at or after `seconds`. Throws like read.
    virtual void seek(double seconds) = 0;
};

// Opens the first audio stream of a regular file for decoding. The one audio
// decoder for waveforms, silence detection, playback, export and
// transcription.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;

    // Throws an "FFmpeg" Error naming the operation when the file is missing,
    // not a regular file, or not a readable media file.
    virtual std::unique_ptr<AudioFileStream> open(const QString& path, const AudioReadFormat& format) const = 0;
};

}  // namespace rendivo

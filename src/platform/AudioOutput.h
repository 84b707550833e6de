#pragma once

#include <optional>

namespace rendivo {

// A playback stream for the editor's sound: 32-bit float, 48 kHz, stereo,
// fed by its owner from one thread. The owner keeps it topped up (write what
// `writableFrames` allows, every few milliseconds) and reads back how much
// of what it wrote has reached the speakers, which is the clock it plays
// pictures by.
class AudioOutput {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    virtual ~AudioOutput() = default;

    // Connects and opens a paused stream; false when no sound server answers
    // or the stream cannot be made. Then every other call does nothing.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;

    // Frames the stream takes now without blocking.
    virtual int writableFrames() const = 0;
    // Queues interleaved stereo frames; returns how many were taken (at most
    // `writableFrames`).
    virtual int write(const float* samples, int frameCount) = 0;
    // Plays or holds what is queued.
    virtual void setPlaying(bool playing) = 0;
    // Drops what is queued and not yet played; the played position restarts at 0.
    virtual void flush() = 0;
    // Seconds of the written sound played since the last flush (or open);
    // none when the stream is not open or its timing is not known yet.
    virtual std::optional<double> playedSeconds() const = 0;

    virtual void close() = 0;
};

}  // namespace rendivo

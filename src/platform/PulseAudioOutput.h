#pragma once

#include "platform/AudioOutput.h"

#include <memory>

namespace rendivo {

// A PulseAudio playback stream on its own threaded main loop, to the default
// output. Carries "application.name" and "application.id" like our record
// streams, and "media.role" "video". No data callback: the owner writes what
// the stream will take, so nothing runs on the loop's thread but libpulse.
// The played position is what was written since the last flush less the
// stream's latency (its queue and the output's buffer, interpolated). A server
// that goes away leaves the stream closed; the owner sees no position.
class PulseAudioOutput final : public AudioOutput {
public:
    PulseAudioOutput();
    ~PulseAudioOutput() override;

    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    bool open() override;
    bool isOpen() const override;
    int writableFrames() const override;
    int write(const float* samples, int frameCount) override;
    void setPlaying(bool playing) override;
    void flush() override;
    std::optional<double> playedSeconds() const override;
    void close() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo

#pragma once

#include "platform/AudioSource.h"

#include <memory>
#include <optional>

namespace rendivo {

// A PulseAudio record stream on its own threaded main loop: either the
// monitor of the default output (everything the machine plays) or an input
// device, the chosen one when it still exists, else the default one.
//
// Samples arrive as 32-bit float: at the input device's own rate and channel
// count, and as 48 kHz stereo for the system output. Presentation times are
// CLOCK_MONOTONIC nanoseconds of the first frame of each block, corrected for
// what is still buffered in the stream and, for an input, the device's own
// latency (AudioBlockClock keeps them contiguous and on the host clock). For
// the system output they are the times the output renders the sound, a
// buffer's length (a few tens of milliseconds while we record) before the
// speakers play it.
//
// System audio follows the server's default output: when the default
// changes, or the recorded output goes away, the same stream of blocks goes
// on from the new default's monitor (logged), its times on the host clock
// as ever, so the moment between the two is a gap.
//
// A stream that fails, a server that goes away or a device that is removed
// is reported through `onLost` (for system audio: when no default output is
// left to follow). Our streams carry "application.name",
// "application.id" and "rendivo.capture"; libpulse adds
// "application.process.id", by which this program's own playback on the
// recorded output is recognised. PulseAudio mixes that playback into the
// output's monitor and cannot take it out, so it is logged once instead.
class PulseAudioSource final : public AudioSource {
public:
    enum class Target {
        SystemOutput,  // the monitor of the default sink
        Input,         // a microphone
    };

    // `inputDeviceID`: a PulseAudio source name; used only for Target::Input.
    explicit PulseAudioSource(Target target, std::optional<QString> inputDeviceID = std::nullopt);
    ~PulseAudioSource() override;

    PulseAudioSource(const PulseAudioSource&) = delete;
    PulseAudioSource& operator=(const PulseAudioSource&) = delete;

    bool open() override;
    QString deviceName() const override;
    QString deviceID() const override;
    void start(AudioSourceHandlers handlers) override;
    void stop() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace rendivo

#pragma once

#include "platform/AudioOutput.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace rendivo {

// A stand-in output that records what it was given. It takes up to
// `capacityFrames` beyond what it counts as played; the played position is
// what the test sets, so a test decides how far the sound has got. It can
// also be made to refuse opening, like a machine without a sound server, or
// to take its time over opening, holding and flushing, like a server that is
// slow to answer. Thread-safe.
class FakeAudioOutput final : public AudioOutput {
public:
    explicit FakeAudioOutput(bool opens = true, int capacityFrames = kSampleRate / 5)
        : m_opens(opens), m_capacityFrames(capacityFrames) {}

    bool open() override;
    bool isOpen() const override;
    int writableFrames() const override;
    int write(const float* samples, int frameCount) override;
    void setPlaying(bool playing) override;
    void flush() override;
    std::optional<double> playedSeconds() const override;
    void close() override;

    // Moves the played position (seconds since the last flush), as the
    // speakers would; it never passes what was written.
    void setPlayedSeconds(double seconds);
    // What `open`, `setPlaying` and `flush` wait for from now on, as a slow
    // server would make them (nothing by default).
    void setServerWait(std::function<void()> wait);

    // Interleaved samples written since the last flush.
    std::vector<float> written() const;
    bool isPlaying() const;
    int flushCount() const;

private:
    void waitForServer() const;

    mutable std::mutex m_mutex;
    std::shared_ptr<const std::function<void()>> m_serverWait;
    bool m_opens;
    int m_capacityFrames;
    bool m_open = false;
    bool m_playing = false;
    int m_flushes = 0;
    std::vector<float> m_written;
    double m_playedSeconds = 0;
};

}  // namespace rendivo

#pragma once

#include "platform/AudioSource.h"

#include "model/Error.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace rendivo {

// A generated audio source for tests and for running without sound devices:
// a sine tone whose amplitude follows a scripted envelope, as 32-bit float or
// 16-bit integer PCM, stamped on the host clock from the moment it starts.
// With real-time pacing a thread of its own delivers each block once its
// last frame is "captured"; with manual pacing the test delivers blocks.
class FakeAudioSource final : public AudioSource {
public:
    enum class Pacing { RealTime, Manual };

    // `amplitude` (linear, 1 = full scale) for `seconds`; the last segment's
    // amplitude holds after the envelope ends.
    struct Segment {
        double seconds = 0;
        float amplitude = 0;
    };

    struct Options {
        SampleFormat format = SampleFormat::Float32;
        int sampleRate = 48000;
        int channels = 2;
        double frequencyHz = 440.0;
        float amplitude = 0.5f;         // used when `envelope` is empty
        std::vector<Segment> envelope;
        int blockFrames = 480;          // 10 ms at 48 kHz
        Pacing pacing = Pacing::RealTime;
        QString name = QStringLiteral("Generated Tone");
        QString id = QStringLiteral("generated-tone");
        bool deviceAvailable = true;      // open() answers false when not
        std::optional<Error> openError;   // open() throws it
        std::optional<Error> startError;  // start() throws it
    };

    FakeAudioSource();
    explicit FakeAudioSource(Options options);
    ~FakeAudioSource() override;

    bool open() override;
    QString deviceName() const override;
    QString deviceID() const override;
    void start(AudioSourceHandlers handlers) override;
    void stop() override;

    // Manual pacing: generates and delivers the next `count` blocks on the
    // caller's thread, timed on from the start. Does nothing unless started.
    void emitBlocks(int count);
    // Delivers `block` unchanged on the caller's thread, while started.
    void emitBlock(AudioBlock block);
    // Reports a loss on the caller's thread, while started.
    void loseDevice(const ErrorInfo& error);

    // The host time at which start() was called (0 before).
    HostTimeNs startHostTimeNs() const;
    bool isRunning() const;
    int blocksDelivered() const;

    // One block of the tone: frames from `firstFrame` on, every channel alike.
    static AudioBlock tone(SampleFormat format, int sampleRate, int channels, int frameCount, double frequencyHz,
                           float amplitude, std::int64_t firstFrame, HostTimeNs presentationTimeNs);

private:
    AudioBlock makeBlock(std::int64_t firstFrame) const;
    float amplitudeAt(double seconds) const;
    void deliver(AudioBlock block);  // holds m_deliveryMutex
    void run();

    const Options m_options;
    mutable std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_stopRequested = false;
    HostTimeNs m_startNs = 0;
    std::int64_t m_nextFrame = 0;
    int m_delivered = 0;
    std::thread m_thread;

    // Held while a handler runs, so that stop() waits for it.
    std::mutex m_deliveryMutex;
    AudioSourceHandlers m_handlers;
};

}  // namespace rendivo

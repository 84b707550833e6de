/*
 * Generates a sine tone in blocks stamped from the host time at start() and hands them to the
 * handlers given to start(). With real-time pacing, run() waits on its own thread until each
 * block's last frame is due; with manual pacing, emitBlocks builds the blocks at once on the
 * caller's thread. Each delivery and loss report holds m_deliveryMutex while a handler runs, so
 * stop() and start() wait for a running handler before changing the handlers. m_mutex guards the
 * running state and frame counter and is released before any handler is called.
 */
#include "platform/FakeAudioSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace rendivo {

FakeAudioSource::FakeAudioSource() : FakeAudioSource(Options{}) {}

FakeAudioSource::FakeAudioSource(Options options) : m_options(std::move(options)) {}

FakeAudioSource::~FakeAudioSource() { stop(); }

bool FakeAudioSource::open() {
    if (m_options.openError)
        throw *m_options.openError;
    return m_options.deviceAvailable;
}

QString FakeAudioSource::deviceName() const { return m_options.name; }
QString FakeAudioSource::deviceID() const { return m_options.id; }

void FakeAudioSource::start(AudioSourceHandlers handlers) {
    if (m_options.startError)
        throw *m_options.startError;
    {
        // Replaced even while already running, so a repeated start() swaps the handlers and keeps
        // the clock and the thread.
        std::lock_guard delivery(m_deliveryMutex);
        m_handlers = std::move(handlers);
    }
    std::lock_guard lock(m_mutex);
    if (m_running)
        return;
    m_running = true;
    m_stopRequested = false;
    m_startNs = hostTimeNowNs();
    m_nextFrame = 0;
    if (m_options.pacing == Pacing::RealTime)
        m_thread = std::thread([this] { run(); });
}

void FakeAudioSource::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
        m_running = false;
    }
    m_wake.notify_all();
    // Joined outside m_mutex, since run() takes m_mutex for each block.
    if (m_thread.joinable())
        m_thread.join();
    // Taken after the join, so it also waits for a handler running on another thread through
    // emitBlocks, emitBlock or loseDevice before the handlers are dropped.
    std::lock_guard delivery(m_deliveryMutex);
    m_handlers = {};
}

float FakeAudioSource::amplitudeAt(double seconds) const {
    if (m_options.envelope.empty())
        return m_options.amplitude;
    double end = 0;
    for (const Segment& s : m_options.envelope) {
        end += s.seconds;
        // Segments cover consecutive spans of the running total: 1 s at 0.2 then 2 s at 0.8 give
        // 0.2 before 1 s and 0.8 from 1 s on, held past 3 s by the last segment.
        if (seconds < end)
            return s.amplitude;
    }
    return m_options.envelope.back().amplitude;
}

AudioBlock FakeAudioSource::tone(SampleFormat format, int sampleRate, int channels, int frameCount,
                                 double frequencyHz, float amplitude, std::int64_t firstFrame,
                                 HostTimeNs presentationTimeNs) {
    AudioBlock block = AudioBlock::allocate(format, sampleRate, channels, frameCount, presentationTimeNs);
    for (int i = 0; i < frameCount; ++i) {
        // The phase comes from the absolute frame index, so consecutive blocks join without a
        // jump.
        const double phase = 2.0 * std::numbers::pi * frequencyHz * static_cast<double>(firstFrame + i) / sampleRate;
        const float value = amplitude * static_cast<float>(std::sin(phase));
        for (int c = 0; c < channels; ++c) {
            const std::size_t index = static_cast<std::size_t>(i) * channels + c;
            if (format == SampleFormat::Float32) {
                reinterpret_cast<float*>(block.data)[index] = value;
            } else {
                // Clamped to full scale first, so an amplitude above 1 saturates rather than
                // wrapping.
                const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
                reinterpret_cast<std::int16_t*>(block.data)[index] = static_cast<std::int16_t>(std::lround(scaled));
            }
        }
    }
    return block;
}

AudioBlock FakeAudioSource::makeBlock(std::int64_t firstFrame) const {
    const int rate = m_options.sampleRate;
    // Example: 48 kHz and firstFrame 480 give start + 480 × 1e9 / 48000, that is start + 10 ms.
    const HostTimeNs time = m_startNs + firstFrame * kNanosecondsPerSecond / rate;
    // Made at full scale, then scaled frame by frame by the envelope below.
    AudioBlock block = tone(m_options.format, rate, m_options.channels, m_options.blockFrames, m_options.frequencyHz,
                            1.0f, firstFrame, time);
    // Apply the envelope frame by frame so that a step lands on its own sample.
    const int channels = m_options.channels;
    for (int i = 0; i < block.frameCount; ++i) {
        const float gain = amplitudeAt(static_cast<double>(firstFrame + i) / rate);
        for (int c = 0; c < channels; ++c) {
            const std::size_t index = static_cast<std::size_t>(i) * channels + c;
            if (block.format == SampleFormat::Float32) {
                reinterpret_cast<float*>(block.data)[index] *= gain;
            } else {
                auto& s = reinterpret_cast<std::int16_t*>(block.data)[index];
                // Clamped again before the cast, since a gain above 1 could push a sample past the
                // int16 range.
                s = static_cast<std::int16_t>(std::lround(std::clamp(s * gain, -32768.0f, 32767.0f)));
            }
        }
    }
    return block;
}

void FakeAudioSource::deliver(AudioBlock block) {
    std::lock_guard delivery(m_deliveryMutex);
    {
        std::lock_guard lock(m_mutex);
        // A block arriving after stop() has cleared m_running is dropped, so no handler is called
        // once stop() has returned.
        if (!m_running)
            return;
        ++m_delivered;
    }
    if (m_handlers.onBlock)
        m_handlers.onBlock(std::move(block));
}

void FakeAudioSource::emitBlocks(int count) {
    for (int i = 0; i < count; ++i) {
        std::int64_t first = 0;
        {
            std::lock_guard lock(m_mutex);
            if (!m_running)
                return;
            // The frame range is claimed under the lock, so concurrent callers get consecutive,
            // non-overlapping ranges.
            first = m_nextFrame;
            m_nextFrame += m_options.blockFrames;
        }
        deliver(makeBlock(first));
    }
}

void FakeAudioSource::emitBlock(AudioBlock block) { deliver(std::move(block)); }

void FakeAudioSource::loseDevice(const ErrorInfo& error) {
    std::lock_guard delivery(m_deliveryMutex);
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
    }
    if (m_handlers.onLost)
        m_handlers.onLost(error);
}

HostTimeNs FakeAudioSource::startHostTimeNs() const {
    std::lock_guard lock(m_mutex);
    return m_startNs;
}

bool FakeAudioSource::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

int FakeAudioSource::blocksDelivered() const {
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

void FakeAudioSource::run() {
    const int rate = m_options.sampleRate;
    for (;;) {
        std::int64_t first = 0;
        {
            std::unique_lock lock(m_mutex);
            first = m_nextFrame;
            // A block is delivered once its last frame has been "captured".
            const HostTimeNs due = m_startNs + (first + m_options.blockFrames) * kNanosecondsPerSecond / rate;
            while (!m_stopRequested) {
                const HostTimeNs now = hostTimeNowNs();
                if (now >= due)
                    break;
                // Rechecks the clock and the stop flag after each wake, since wait_for may return
                // early; stop() notifies m_wake to end the wait at once.
                m_wake.wait_for(lock, std::chrono::nanoseconds(due - now));
            }
            if (m_stopRequested)
                return;
            m_nextFrame += m_options.blockFrames;
        }
        deliver(makeBlock(first));
    }
}

}  // namespace rendivo

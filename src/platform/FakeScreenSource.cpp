/*
 * Builds synthetic screen streams and steers them through one Settings block that it shares with
 * every stream it makes. makeStream records the call under the source's own mutex, then passes the
 * shared settings to the new stream. Each setter writes those settings under their mutex, so a
 * stream reads them when it starts. The stop calls reach the streams through the list of running
 * streams that each stream adds itself to and removes itself from. The read-back counters report
 * what the source and the streams recorded.
 */
#include "platform/FakeScreenSource.h"

#include "platform/FakeScreenStream.h"

namespace rendivo {

// The settings are held by shared pointer, so streams already made keep a valid block even after
// the source is destroyed.
FakeScreenSource::FakeScreenSource() : m_settings(std::make_shared<Settings>()) {}

FakeScreenSource::~FakeScreenSource() = default;

std::unique_ptr<ScreenStream> FakeScreenSource::makeStream(const ScreenCaptureFilter& filter,
                                                           const ScreenStreamConfiguration& configuration) {
    {
        // m_mutex guards only this call count and the last filter and configuration; the knobs
        // live under the settings mutex, which the streams lock too.
        std::lock_guard lock(m_mutex);
        ++m_streamsMade;
        m_lastFilter = filter;
        m_lastConfiguration = configuration;
    }
    return std::make_unique<FakeScreenStream>(filter, configuration, m_settings);
}

void FakeScreenSource::setFirstFrameDelayMs(int delayMs) {
    std::lock_guard lock(m_settings->mutex);
    m_settings->firstFrameDelayMs = delayMs;
}

void FakeScreenSource::setStartFailure(std::optional<Error> error) {
    std::lock_guard lock(m_settings->mutex);
    m_settings->startFailure = std::move(error);
}

void FakeScreenSource::setStopError(std::optional<Error> error) {
    std::lock_guard lock(m_settings->mutex);
    m_settings->stopError = std::move(error);
}

void FakeScreenSource::setIdleEvery(int n) {
    std::lock_guard lock(m_settings->mutex);
    m_settings->idleEvery = n;
}

// No lock is taken because `still` is atomic; running streams read it afresh on every tick, so the
// change reaches them at once.
void FakeScreenSource::setStill(bool still) { m_settings->still = still; }

// failWith only stores the error and wakes the stream, whose own thread then calls its stop
// handler, so this returns without waiting for any stream to end. The settings mutex keeps the
// running list from changing while it is walked.
void FakeScreenSource::stopActiveStreamsWithError(const Error& error) {
    std::lock_guard lock(m_settings->mutex);
    for (FakeScreenStream* stream : m_settings->running)
        stream->failWith(error);
}

void FakeScreenSource::setStreamControl(const ScreenCaptureFilter& filter, StreamControl control) {
    std::lock_guard lock(m_settings->mutex);
    // The key is the kind and id only, so filters that differ only in their excluded processes
    // share one control, and a second call replaces the first.
    m_settings->controls[{filter.kind, filter.id}] = std::move(control);
}

void FakeScreenSource::stopStreamsWithError(const ScreenCaptureFilter& filter, const Error& error) {
    std::lock_guard lock(m_settings->mutex);
    for (FakeScreenStream* stream : m_settings->running)
        if (stream->captures(filter))
            stream->failWith(error);
}

int FakeScreenSource::runningStreams(const ScreenCaptureFilter& filter) const {
    std::lock_guard lock(m_settings->mutex);
    int count = 0;
    for (const FakeScreenStream* stream : m_settings->running)
        count += stream->captures(filter) ? 1 : 0;
    return count;
}

int FakeScreenSource::streamsMade() const {
    std::lock_guard lock(m_mutex);
    return m_streamsMade;
}

int FakeScreenSource::streamsStarted() const {
    std::lock_guard lock(m_settings->mutex);
    return m_settings->started;
}

int FakeScreenSource::runningStreams() const {
    std::lock_guard lock(m_settings->mutex);
    return static_cast<int>(m_settings->running.size());
}

// Read without the lock because the counter is atomic; it counts idle frames as well as pictures.
int FakeScreenSource::framesDelivered() const { return m_settings->framesDelivered.load(); }

std::optional<ScreenCaptureFilter> FakeScreenSource::lastFilter() const {
    std::lock_guard lock(m_mutex);
    return m_lastFilter;
}

std::optional<ScreenStreamConfiguration> FakeScreenSource::lastConfiguration() const {
    std::lock_guard lock(m_mutex);
    return m_lastConfiguration;
}

}  // namespace rendivo

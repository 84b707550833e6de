/*
 * Records written samples for tests and works out room from a played position that the test sets.
 * open, setPlaying and flush first run an optional server-wait callable outside the mutex; each
 * call then takes the mutex to read or change the state.
 */
#include "platform/FakeAudioOutput.h"

#include <algorithm>

namespace rendivo {

void FakeAudioOutput::setServerWait(std::function<void()> wait) {
    std::lock_guard lock(m_mutex);
    // Kept in a shared_ptr so that waitForServer can copy it under the lock and call it after
    // unlocking, even if it is replaced meanwhile.
    m_serverWait = wait ? std::make_shared<const std::function<void()>>(std::move(wait)) : nullptr;
}

// Outside the lock, so that the played position can be read meanwhile, as
// with a real server.
void FakeAudioOutput::waitForServer() const {
    std::shared_ptr<const std::function<void()>> wait;
    {
        std::lock_guard lock(m_mutex);
        wait = m_serverWait;
    }
    if (wait)
        (*wait)();
}

bool FakeAudioOutput::open() {
    waitForServer();
    std::lock_guard lock(m_mutex);
    // An output made with opens false fails every open.
    m_open = m_opens;
    return m_open;
}

bool FakeAudioOutput::isOpen() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

int FakeAudioOutput::writableFrames() const {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return 0;
    const auto writtenFrames = static_cast<double>(m_written.size() / kChannels);
    // Example: 19200 frames written with 0.3 s played (14400 frames) leaves 4800 queued; with the
    // default 9600-frame capacity, 4800 are writable.
    const double queued = writtenFrames - m_playedSeconds * kSampleRate;
    return std::max(0, m_capacityFrames - static_cast<int>(queued));
}

int FakeAudioOutput::write(const float* samples, int frameCount) {
    // writableFrames takes the mutex itself, so it is asked before this method locks; a negative
    // frameCount writes nothing and returns 0.
    const int taken = std::min(frameCount, writableFrames());
    std::lock_guard lock(m_mutex);
    if (taken > 0)
        m_written.insert(m_written.end(), samples, samples + static_cast<std::size_t>(taken) * kChannels);
    return std::max(taken, 0);
}

void FakeAudioOutput::setPlaying(bool playing) {
    waitForServer();
    std::lock_guard lock(m_mutex);
    m_playing = playing;
}

void FakeAudioOutput::flush() {
    waitForServer();
    std::lock_guard lock(m_mutex);
    m_written.clear();
    m_playedSeconds = 0;
    ++m_flushes;
}

std::optional<double> FakeAudioOutput::playedSeconds() const {
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return std::nullopt;
    return m_playedSeconds;
}

void FakeAudioOutput::close() {
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_playing = false;
}

void FakeAudioOutput::setPlayedSeconds(double seconds) {
    std::lock_guard lock(m_mutex);
    const double writtenSeconds = static_cast<double>(m_written.size() / kChannels) / kSampleRate;
    // Clamped so that the position never passes what was written, which keeps the queued count in
    // writableFrames at zero or above.
    m_playedSeconds = std::clamp(seconds, 0.0, writtenSeconds);
}

std::vector<float> FakeAudioOutput::written() const {
    std::lock_guard lock(m_mutex);
    return m_written;
}

bool FakeAudioOutput::isPlaying() const {
    std::lock_guard lock(m_mutex);
    return m_playing;
}

int FakeAudioOutput::flushCount() const {
    std::lock_guard lock(m_mutex);
    return m_flushes;
}

}  // namespace rendivo

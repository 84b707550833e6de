/*
 * Test TrackProbe whose probe() blocks every caller until open() is called, then delegates to
 * processTrackProbe(); close() re-arms the gate for later calls.
 */
#pragma once

#include "platform/FfmpegTrackProbe.h"
#include "platform/TrackProbe.h"

#include <condition_variable>
#include <mutex>

namespace rendivo::test {

// Holds every probe until opened, so that a load surely awaits its build.
class GatedProbe final : public TrackProbe {
public:
    std::optional<ProbedTrack> probe(const QString& path, MediaType type) const override {
        std::unique_lock lock(m_mutex);
        // The lock is dropped before delegating, so several probes can run at once and open() or
        // close() is never held up by one.
        m_changed.wait(lock, [this] { return m_open; });
        lock.unlock();
        return processTrackProbe().probe(path, type);
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        // notify_all wakes every waiting probe, not just one.
        m_changed.notify_all();
    }
    void close() {
        std::lock_guard lock(m_mutex);
        // No notify is needed here: only later probe calls see the closed gate, and those already
        // through carry on.
        m_open = false;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace rendivo::test

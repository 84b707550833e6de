#pragma once

#include "platform/MediaSample.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace rendivo {

// The one media clock of a take: turns host times (CLOCK_MONOTONIC
// nanoseconds, the time base of every captured sample) into media times, the
// time since the start of the take with every pause cut out.
//
// Owned by the recording coordinator for the life of the process and shared
// with every capture service of a take. It has no thread of its own; every
// caller takes the clock's lock for exactly one operation:
//
//     const auto mediaTime = clock.lock().mediaTime(sample.presentationTimeNs);
//
// All arithmetic is exact integer nanoseconds; a result becomes seconds only
// in `elapsed`. Invariants: at most one pause is open and it is the last one;
// pauses are appended in time order after the start.
class RecordingClock {
public:
    // `now` gives the current host time; tests pass their own.
    explicit RecordingClock(std::function<HostTimeNs()> now = hostTimeNowNs);

    RecordingClock(const RecordingClock&) = delete;
    RecordingClock& operator=(const RecordingClock&) = delete;

    // The clock's operations, available while its lock is held.
    class Locked {
    public:
        // Starts the take now and forgets every pause.
        void start();
        // Back to "not started": no start, no pauses.
        void reset();
        // Opens a pause at `hostTime`; ignored before the start or while paused.
        void beginPause(HostTimeNs hostTime);
        // Closes the open pause at `hostTime`; ignored when none is open.
        void endPause(HostTimeNs hostTime);
        // The media time of `hostTime` (nanoseconds), or none when it lies
        // before the start or inside a pause (a pause covers [start, end)).
        std::optional<MediaTime> mediaTime(HostTimeNs hostTime) const;
        // Seconds of media time elapsed at `hostTime`; stands still while a
        // pause is open, 0 before the start, never negative.
        double elapsed(HostTimeNs hostTime) const;

        bool isStarted() const { return m_clock.m_startHostTime.has_value(); }
        // The host time of media time 0; none before the start.
        std::optional<HostTimeNs> startHostTime() const { return m_clock.m_startHostTime; }
        bool isPaused() const;

    private:
        friend class RecordingClock;
        explicit Locked(RecordingClock& clock) : m_hold(clock.m_lock), m_clock(clock) {}
        std::unique_lock<std::mutex> m_hold;
        RecordingClock& m_clock;
    };

    // Takes the lock; it is released when the returned value goes away.
    Locked lock() { return Locked(*this); }

    // The current host time of this clock's time source.
    HostTimeNs now() const { return m_now(); }

private:
    struct Pause {
        HostTimeNs start = 0;
        std::optional<HostTimeNs> end;
    };

    std::function<HostTimeNs()> m_now;
    std::mutex m_lock;
    std::optional<HostTimeNs> m_startHostTime;
    std::vector<Pause> m_pauses;
};

}  // namespace rendivo

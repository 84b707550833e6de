/*
 * Maps host times to media time by subtracting the start and every closed pause before the
 * instant. start and reset clear the pauses. beginPause opens a pause only while started and not
 * paused, and endPause closes only an open one. Every operation works through Locked, which
 * reaches the clock's fields directly.
 */
#include "capture/RecordingClock.h"

#include <utility>

namespace rendivo {

RecordingClock::RecordingClock(std::function<HostTimeNs()> now) : m_now(std::move(now)) {
    // A take has a handful of pauses; reserving keeps mediaTime and the
    // first pauses free of allocation.
    m_pauses.reserve(16);
}

void RecordingClock::Locked::start() {
    m_clock.m_startHostTime = m_clock.m_now();
    m_clock.m_pauses.clear();
}

void RecordingClock::Locked::reset() {
    m_clock.m_startHostTime.reset();
    m_clock.m_pauses.clear();
}

bool RecordingClock::Locked::isPaused() const {
    return !m_clock.m_pauses.empty() && !m_clock.m_pauses.back().end.has_value();
}

void RecordingClock::Locked::beginPause(HostTimeNs hostTime) {
    if (!m_clock.m_startHostTime || isPaused())
        return;
    m_clock.m_pauses.push_back(Pause{hostTime, std::nullopt});
}

void RecordingClock::Locked::endPause(HostTimeNs hostTime) {
    if (!isPaused())
        return;
    m_clock.m_pauses.back().end = hostTime;
}

std::optional<MediaTime> RecordingClock::Locked::mediaTime(HostTimeNs hostTime) const {
    if (!m_clock.m_startHostTime || hostTime < *m_clock.m_startHostTime)
        return std::nullopt;
    HostTimeNs removed = 0;
    for (const Pause& pause : m_clock.m_pauses) {
        if (pause.start > hostTime)
            continue;  // begins after the instant: not counted
        // With a start at 0 and a pause from 5 s to 7 s, host 6 s answers none and host 10 s
        // answers 10 − 2 = 8 s.
        if (!pause.end || hostTime < *pause.end)
            return std::nullopt;  // inside an open or closed pause
        removed += *pause.end - pause.start;
    }
    return MediaTime::fromNanoseconds(hostTime - *m_clock.m_startHostTime - removed);
}

double RecordingClock::Locked::elapsed(HostTimeNs hostTime) const {
    if (!m_clock.m_startHostTime)
        return 0.0;
    HostTimeNs effective = hostTime;
    HostTimeNs removed = 0;
    for (const Pause& pause : m_clock.m_pauses) {
        // Unlike mediaTime, elapsed answers inside a pause: it freezes at the moment the open
        // pause began instead of answering none.
        if (!pause.end) {
            if (hostTime >= pause.start)
                effective = pause.start;  // stands still from the moment a pause opens
        } else if (hostTime >= *pause.end) {
            removed += *pause.end - pause.start;
        }
    }
    const HostTimeNs ns = effective - *m_clock.m_startHostTime - removed;
    // A host time before the start, or a result of zero, answers 0 seconds.
    return ns > 0 ? static_cast<double>(ns) / static_cast<double>(kNanosecondsPerSecond) : 0.0;
}

}  // namespace rendivo

#include "platform/AudioBlockClock.h"

#include <algorithm>
#include <climits>

namespace rendivo {

AudioBlockClock::AudioBlockClock(int sampleRate) : m_sampleRate(std::max(sampleRate, 1)) {}

HostTimeNs AudioBlockClock::predicted() const {
    return m_anchorNs + m_framesSinceAnchor * kNanosecondsPerSecond / m_sampleRate;
}

HostTimeNs AudioBlockClock::next(HostTimeNs nowNs, HostTimeNs latestStartNs, std::int64_t frames) {
    if (!m_anchored) {
        m_anchored = true;
        m_anchorNs = latestStartNs;
        m_framesSinceAnchor = 0;
        m_windowStartNs = nowNs;
        m_windowMinSlackNs = INT64_MAX;
    }
    const HostTimeNs slack = latestStartNs - predicted();
    if (slack < 0) {
        // Earlier than predicted: the anchor was late.
        m_anchorNs += slack;
        m_lateBlocks = 0;
    } else if (slack > kGapNs) {
        // Much later: data went missing, and what follows starts anew; but
        // a sound server that stalled hands over its late data a piece at a
        // time, and only its first piece looks late. So the jump waits for
        // a second block that is as late; until then blocks stay contiguous
        // (a jump taken back would stamp the next blocks before this one).
        if (++m_lateBlocks >= 2) {
            m_anchorNs += slack;
            m_lateBlocks = 0;
        }
    } else {
        m_lateBlocks = 0;
        m_windowMinSlackNs = std::min(m_windowMinSlackNs, slack);
    }
    const HostTimeNs time = predicted();
    if (nowNs - m_windowStartNs >= kDriftWindowNs) {
        if (m_windowMinSlackNs != INT64_MAX && m_windowMinSlackNs > kDriftToleranceNs)
            m_anchorNs += m_windowMinSlackNs / 2;
        m_windowStartNs = nowNs;
        m_windowMinSlackNs = INT64_MAX;
    }
    m_framesSinceAnchor += frames;
    return time;
}

}  // namespace rendivo

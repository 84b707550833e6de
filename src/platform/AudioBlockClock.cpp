#include "platform/AudioBlockClock.h"

#include <algorithm>
#include <climits>

namespace rendivo {

AudioBlockClock::AudioBlockClock(int sampleRate) : m_sampleRate(std::max(sampleRate, 1)) {}

HostTimeNs AudioBlockClock::predicted() const { return m_anchorNs + durationOf(m_framesSinceAnchor); }

HostTimeNs AudioBlockClock::durationOf(std::int64_t frames) const {
    return frames * kNanosecondsPerSecond / m_sampleRate;
}

void AudioBlockClock::lateBlock(HostTimeNs nowNs, HostTimeNs slackNs) {
    if (!m_lateSteadySinceNs || slackNs < m_lateMinSlackNs - kDriftToleranceNs) {
        // The first late block, or one less late than all before it: the
        // data may be catching up, so the lateness is not steady yet.
        m_lateSteadySinceNs = nowNs;
        m_lateMinSlackNs = slackNs;
        return;
    }
    m_lateMinSlackNs = std::min(m_lateMinSlackNs, slackNs);
    if (nowNs - *m_lateSteadySinceNs >= kGapNs) {
        // As late for kGapNs of arrivals: the data before them never came.
        m_anchorNs += m_lateMinSlackNs;
        m_lateSteadySinceNs.reset();
    }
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
    if (slack > kGapNs) {
        lateBlock(nowNs, slack);
    } else {
        m_lateSteadySinceNs.reset();
        if (slack < 0)
            m_anchorNs += slack;  // earlier than predicted: the anchor was late
        else
            m_windowMinSlackNs = std::min(m_windowMinSlackNs, slack);
    }
    HostTimeNs time = predicted();
    if (m_lastStartNs) {
        // Never before the previous block's end, but for the small step
        // that brings stamps found late back to the estimate.
        const HostTimeNs previousEnd = *m_lastStartNs + m_lastDurationNs;
        time = std::max(time, previousEnd - m_lastDurationNs / kCorrectionDivisor);
    }
    if (nowNs - m_windowStartNs >= kDriftWindowNs) {
        if (m_windowMinSlackNs != INT64_MAX && m_windowMinSlackNs > kDriftToleranceNs)
            m_anchorNs += m_windowMinSlackNs / 2;
        m_windowStartNs = nowNs;
        m_windowMinSlackNs = INT64_MAX;
    }
    m_framesSinceAnchor += frames;
    m_lastStartNs = time;
    m_lastDurationNs = durationOf(frames);
    return time;
}

}  // namespace rendivo

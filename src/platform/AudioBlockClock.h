#pragma once

#include "platform/MediaSample.h"

#include <cstdint>

namespace rendivo {

// Stamps the blocks of an audio stream on the host clock. The running sample
// count is the block-to-block truth; it is anchored to the host clock by when
// the data arrives: what is readable at `now` was captured no later than
// `now` minus its duration (minus the device's own latency). A late wake-up
// only makes data look older (it is still readable, so it is accounted for),
// so the anchor follows the earliest arrivals at once. It creeps later only
// when every arrival of a two-second window came later than predicted (the
// device clock running slow against the host clock), and jumps when two
// blocks in a row arrive far later than predicted (data went missing: the
// device paused or the buffer overflowed); one such block alone is a stalled
// server's first late piece. Not thread-safe: one per stream, on its thread.
class AudioBlockClock {
public:
    static constexpr HostTimeNs kDriftWindowNs = 2'000'000'000;
    static constexpr HostTimeNs kDriftToleranceNs = 1'000'000;
    static constexpr HostTimeNs kGapNs = 100'000'000;

    explicit AudioBlockClock(int sampleRate);

    // The host time of the first frame of the next block of `frames` frames.
    // `latestStartNs`: the latest host time at which that frame can have been
    // captured, as measured at host time `nowNs`.
    HostTimeNs next(HostTimeNs nowNs, HostTimeNs latestStartNs, std::int64_t frames);
    // Counts `frames` that were lost without changing the anchor (a hole in the stream).
    void skip(std::int64_t frames) { m_framesSinceAnchor += frames; }

private:
    HostTimeNs predicted() const;

    int m_sampleRate;
    bool m_anchored = false;
    HostTimeNs m_anchorNs = 0;
    std::int64_t m_framesSinceAnchor = 0;
    HostTimeNs m_windowStartNs = 0;
    HostTimeNs m_windowMinSlackNs = 0;
    int m_lateBlocks = 0;  // blocks in a row that came more than kGapNs late
};

}  // namespace rendivo

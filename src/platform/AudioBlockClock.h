#pragma once

#include "platform/MediaSample.h"

#include <cstdint>
#include <optional>

namespace rendivo {

// Stamps the blocks of an audio stream on the host clock. The running sample
// count is the block-to-block truth; it is anchored to the host clock by when
// the data arrives: what is readable at `now` was captured no later than
// `now` minus its duration. A late wake-up only makes data look older (it is
// still readable, so it is accounted for), so the estimate follows the
// earliest arrivals at once. It creeps later only when every arrival of a
// two-second window came later than predicted (the device clock running
// slow against the host clock), and jumps when the data keeps arriving far
// later than predicted, at the pace it is captured, for kGapNs of host time
// (data went missing: the device paused or the buffer overflowed). Late data that catches up (a stalled sound server hands over
// its backlog, each piece less late than the one before) is no gap: it keeps
// its place after what came before it.
//
// The stamps never go back: a block starts where the one before it ended,
// or later across a gap. When the estimate finds that earlier stamps were
// late (a stalled first delivery set the anchor late), the stamps come back
// to it a little at a time, each block starting at most a tenth of the
// previous block's duration before that block's end.
// Not thread-safe: one per stream, on its thread.
class AudioBlockClock {
public:
    static constexpr HostTimeNs kDriftWindowNs = 2'000'000'000;
    static constexpr HostTimeNs kDriftToleranceNs = 1'000'000;
    static constexpr HostTimeNs kGapNs = 100'000'000;
    // The most a block may start before the end of the previous one, as a
    // fraction (1/n) of that block's duration.
    static constexpr int kCorrectionDivisor = 10;

    explicit AudioBlockClock(int sampleRate);

    // The host time of the first frame of the next block of `frames` frames.
    // `latestStartNs`: the latest host time at which that frame can have been
    // captured, as measured at host time `nowNs`.
    HostTimeNs next(HostTimeNs nowNs, HostTimeNs latestStartNs, std::int64_t frames);
    // Counts `frames` that were lost without changing the anchor (a hole in the stream).
    void skip(std::int64_t frames) { m_framesSinceAnchor += frames; }

private:
    HostTimeNs predicted() const;
    HostTimeNs durationOf(std::int64_t frames) const;
    // Follows a block that arrived more than kGapNs later than predicted.
    void lateBlock(HostTimeNs nowNs, HostTimeNs slackNs);

    int m_sampleRate;
    bool m_anchored = false;
    HostTimeNs m_anchorNs = 0;
    std::int64_t m_framesSinceAnchor = 0;
    HostTimeNs m_windowStartNs = 0;
    HostTimeNs m_windowMinSlackNs = 0;
    // A stretch of blocks that came more than kGapNs late: since when the
    // least lateness among them stopped falling, and that lateness.
    std::optional<HostTimeNs> m_lateSteadySinceNs;
    HostTimeNs m_lateMinSlackNs = 0;
    // The last stamped block.
    std::optional<HostTimeNs> m_lastStartNs;
    HostTimeNs m_lastDurationNs = 0;
};

}  // namespace rendivo

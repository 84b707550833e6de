/*
 * Works out where a movie track's fragments end, in 90 kHz video ticks. The video constructor
 * stores the fragment interval and the longest wait for the next frame as tick counts, which
 * isKeyFrame uses. earlyCut, isPastFirstCut, endsFirstFragment and muxerFragmentUs derive the
 * first cut and the muxer's fragment length from the interval, capped at half a second.
 * videoTicksOf and framesLeftOutAtFirstCut are static and keep no state.
 */
#include "platform/MovieFragmentRule.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>

namespace rendivo {

MovieFragmentRule::Pace MovieFragmentRule::paceOf(const MovieWriter::VideoTrack& track) {
    // Sparse only when the longest gap is more than one frame period: at 30 fps a gap of 0 gives
    // Steady, a gap of 2 s gives Sparse.
    return track.longestFrameGapSeconds > 1.0 / track.frameRate ? Pace::Sparse : Pace::Steady;
}

// Pace stays Steady and both tick counts stay 0.
MovieFragmentRule::MovieFragmentRule(MediaTime fragmentInterval) : m_interval(fragmentInterval) {}

MovieFragmentRule::MovieFragmentRule(MediaTime fragmentInterval, const MovieWriter::VideoTrack& track)
    : m_interval(fragmentInterval), m_pace(paceOf(track)) {
    // For example, an interval of 2 s gives 180000 ticks.
    m_keyIntervalTicks = av_rescale_q(fragmentInterval.value, AVRational{1, fragmentInterval.timescale}, kVideoTimeBase);
    const double framePeriod = 1.0 / track.frameRate;
    // A negative gap counts as 0. At 30 fps with gap 0 this is (0 + 1/30) × 90000 = 3000 ticks.
    m_frameGapTicks = std::llround((std::max(track.longestFrameGapSeconds, 0.0) + framePeriod) * kVideoTimeBase.den);
}

std::int64_t MovieFragmentRule::videoTicksOf(HostTimeNs presentationTimeNs) {
    // Rounds to the nearest tick, halves away from zero; PASS_MINMAX leaves INT64_MIN and
    // INT64_MAX unchanged.
    return av_rescale_q_rnd(presentationTimeNs, AVRational{1, MediaTime::kNanoseconds}, kVideoTimeBase,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

std::int64_t MovieFragmentRule::earlyCut(AVRational timeBase) const {
    const AVRational interval{static_cast<int>(m_interval.value), m_interval.timescale};
    // The smaller of the interval and 1/2 s.
    const AVRational early = av_cmp_q(interval, AVRational{1, 2}) < 0 ? interval : AVRational{1, 2};
    // One unit of `early` expressed in `timeBase`: for a 2 s interval at 90 kHz this gives 45000.
    return av_rescale_q(1, early, timeBase);
}

std::int64_t MovieFragmentRule::muxerFragmentUs() const {
    // With a 2 s interval: sparse gives 500000 µs, steady gives half the interval, 1000000 µs.
    const std::int64_t lengthUs = isSparse()
        ? av_rescale_q(earlyCut(kVideoTimeBase), kVideoTimeBase, AV_TIME_BASE_Q)
        : av_rescale(m_interval.value, AV_TIME_BASE, m_interval.timescale) / 2;
    return std::max<std::int64_t>(lengthUs, 1);
}

bool MovieFragmentRule::isKeyFrame(std::optional<std::int64_t> lastKeyPts, std::int64_t pts) const {
    if (!lastKeyPts)
        return true;
    // With 180000 and 3000 ticks, a steady frame 177001 ticks after the last key frame gives
    // 180001 > 180000, so it is a key frame. A sparse frame needs 180000 or more.
    return isSparse() ? pts - *lastKeyPts >= m_keyIntervalTicks
                      : pts - *lastKeyPts + m_frameGapTicks > m_keyIntervalTicks;
}

bool MovieFragmentRule::isPastFirstCut(std::int64_t firstPts, std::int64_t pts) const {
    // Strictly past: a frame exactly 45000 ticks in is not past.
    return pts - firstPts > earlyCut(kVideoTimeBase);
}

bool MovieFragmentRule::endsFirstFragment(std::int64_t firstPts, std::int64_t pts, AVRational timeBase) const {
    // For a sparse track this is true for every packet, whatever its pts.
    return isSparse() || pts - firstPts > earlyCut(timeBase);
}

int MovieFragmentRule::framesLeftOutAtFirstCut(std::int64_t mediaTicks, double wallSeconds, int queued,
                                               bool firstFrameTaken) {
    const double mediaSeconds = static_cast<double>(mediaTicks) * kVideoTimeBase.num / kVideoTimeBase.den;
    // 45000 ticks is 0.5 s of media, so any wall time under 0.25 s leaves nothing out.
    if (wallSeconds < mediaSeconds / 2)
        return 0;
    // With 5 queued and the first frame not taken, 4 are left out; with 0 queued, max(-1, 0) gives
    // 0.
    return firstFrameTaken ? queued : std::max(queued - 1, 0);
}

}  // namespace rendivo

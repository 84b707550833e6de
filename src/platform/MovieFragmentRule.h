#pragma once

// Only for .cpp files of src/platform and their tests: it names FFmpeg's
// rational time base (FfmpegUtil.h says why public headers never do).
extern "C" {
#include <libavutil/rational.h>
}

#include "platform/MediaSample.h"
#include "platform/MovieWriter.h"

#include <cstdint>
#include <optional>

namespace rendivo {

// Where a movie track's fragments end. A fragment reaches the disk when the
// muxer sees the packet after it, and a process killed mid-take leaves only
// whole fragments readable: this rule decides how much of a take a crash
// loses, and how soon a take's start is safe.
// - A key frame comes at least every fragment interval and opens a fragment,
//   so that a reader can begin decoding there. Samples that come steadily are
//   also cut by length at half the interval, between key frames (a reader
//   decodes on from the fragment before): a crash loses at most that and
//   what the encoder still holds.
// - The first fragment is cut early, a little past half a second (never past
//   the interval): below half a second recovery calls a take failed, and a
//   take killed in its first seconds still keeps what it recorded. Video at
//   the frame rate ends it with the last frame before the first one past the
//   cut, lasting until that one, without waiting for that frame's encoding,
//   nor for a key frame there (on a busy CPU a key frame costs the first
//   fragment as long as five other frames). A sound track ends it with its
//   first packet past the cut.
// - A capture whose encoder is behind the clock when the frame past the cut
//   comes (a busy CPU, a costly first key frame) still has most of that half
//   second queued: on a busy core it got to that frame a second or more into
//   the take, and a crash then left no screen at all. The frames still
//   queued then are left out, so that the first fragment reaches the disk
//   once the encoder is done with those it had; the last of them holds a
//   moment longer. Frames given faster than real time are behind nothing and
//   all kept.
// - A video track whose frames may come seconds apart (Pace::Sparse: a board
//   written when its picture changes) is cut by length at its first frame
//   half a second past a fragment's start, key frame or not, so that each
//   fragment reaches the disk with the next frame its owner gives and no cut
//   costs a key frame of a large still picture. Its first fragment holds its
//   first frame alone: the frame half a second in would reach a busy disk
//   well after that second.
class MovieFragmentRule {
public:
    // Video timestamps are kept at 90 kHz: fine enough that capture jitter
    // never makes two frames share a tick, coarse enough for every QuickTime
    // reader.
    static constexpr AVRational kVideoTimeBase{1, 90000};

    enum class Pace {
        Steady,  // samples at the frame or sample rate
        Sparse,  // video frames that may come seconds apart
    };

    // A video track's pace: sparse when its owner may leave more than a
    // frame's time between two frames.
    static Pace paceOf(const MovieWriter::VideoTrack& track);

    // A sound track.
    explicit MovieFragmentRule(MediaTime fragmentInterval);
    // A video track.
    MovieFragmentRule(MediaTime fragmentInterval, const MovieWriter::VideoTrack& track);

    Pace pace() const { return m_pace; }
    bool isSparse() const { return m_pace == Pace::Sparse; }

    // A frame's time in video ticks, to the nearest.
    static std::int64_t videoTicksOf(HostTimeNs presentationTimeNs);

    // How far the first fragment reaches: half a second, never more than the
    // fragment interval, in ticks of `timeBase`.
    std::int64_t earlyCut(AVRational timeBase) const;
    // The length at which the muxer cuts fragments, in microseconds: half
    // the interval for steady samples, the early cut for sparse frames.
    std::int64_t muxerFragmentUs() const;

    // Whether a video frame at `pts` must be a key frame, the last one having
    // been at `lastKeyPts` (none yet: the first frame), in video ticks. At the
    // frame rate, when the current fragment would outgrow the interval if the
    // next frame came as late as it may; a sparse track, at its first frame
    // at or past the interval.
    bool isKeyFrame(std::optional<std::int64_t> lastKeyPts, std::int64_t pts) const;

    // Whether a video frame at `pts` lies past the first fragment's cut, the
    // track's first frame being at `firstPts`, in video ticks: the first
    // fragment at the frame rate ends just before it.
    bool isPastFirstCut(std::int64_t firstPts, std::int64_t pts) const;
    // Whether a sound or sparse video packet at `pts` ends the first
    // fragment, the track's first packet being at `firstPts`, in ticks of
    // `timeBase`.
    bool endsFirstFragment(std::int64_t firstPts, std::int64_t pts, AVRational timeBase) const;

    // How many of the `queued` frames of a capture to leave out when the
    // frame past the first cut is appended `mediaTicks` (video ticks) after
    // the track's first one on the media timeline and `wallSeconds` after it
    // on the clock. On time (within twice real time) none; otherwise every
    // queued frame but the track's first when the encoder has not taken it.
    static int framesLeftOutAtFirstCut(std::int64_t mediaTicks, double wallSeconds, int queued,
                                       bool firstFrameTaken);

private:
    MediaTime m_interval;
    Pace m_pace = Pace::Steady;
    // The interval, and how late the next frame may come after one (the
    // owner's longest gap and a frame time more for its own timer), in
    // video ticks.
    std::int64_t m_keyIntervalTicks = 0;
    std::int64_t m_frameGapTicks = 0;
};

}  // namespace rendivo

#pragma once

// The camera move over the edited video: keyframes of centre and zoom factor
// on the output timeline (seconds after cuts), and the segments where the
// picture is zoomed at all. Built once per video composition by ZoomEngine,
// then only read: the frame renderer asks `value` for every output frame on
// the compositor's thread, from its own copy, so no lock is needed.
//
// Invariant: keyframe times strictly increase and neighbours lie more than
// kMergeWindow apart; `appendKeyframe` is the only way to add one.

#include "model/NormalizedPoint.h"

#include <QString>

#include <vector>

namespace rendivo {

struct ZoomKeyframe {
    double time = 0;
    NormalizedPoint center{0.5, 0.5};
    double scale = 1;  // 1 is no zoom, 2 shows the picture twice as large

    bool operator==(const ZoomKeyframe&) const = default;
};

struct ZoomSegment {
    double start = 0;
    double end = 0;
    bool isManual = false;  // holds at least one zoom marker

    // "start-end-isManual" with each number in its shortest exact text,
    // e.g. "4.755-8.1-false" or "2.0-5.0-true".
    QString identifier() const;

    bool operator==(const ZoomSegment&) const = default;
};

class ZoomTimeline {
public:
    struct Value {
        NormalizedPoint center{0.5, 0.5};
        double scale = 1;

        bool operator==(const Value&) const = default;
    };

    // A keyframe no later than this after the last one replaces the last
    // one's centre and scale instead of being added.
    static constexpr double kMergeWindow = 0.001;

    // The shared timeline without keyframes or segments.
    static const ZoomTimeline& empty();

    const std::vector<ZoomKeyframe>& keyframes() const { return m_keyframes; }
    const std::vector<ZoomSegment>& segments() const { return m_segments; }

    // Appends (time, center, scale), or, when `time` is not later than the
    // last keyframe's time + kMergeWindow, gives the last keyframe this
    // centre and scale while it keeps its own time.
    void appendKeyframe(double time, NormalizedPoint center, double scale);
    void appendSegment(ZoomSegment segment);

    // The centre and scale at an output time: held before the first and after
    // the last keyframe, eased with the smootherstep between the two around
    // it. A time on a keyframe gives exactly that keyframe; NaN reads as the
    // start. Allocates nothing.
    Value value(double time) const;

    bool operator==(const ZoomTimeline&) const = default;

private:
    std::vector<ZoomKeyframe> m_keyframes;
    std::vector<ZoomSegment> m_segments;
};

}  // namespace rendivo

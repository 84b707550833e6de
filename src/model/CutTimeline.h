#pragma once

#include "model/TimeRange.h"
#include "model/TimelineCut.h"

#include <vector>

namespace rendivo {

// The normalised cut list of one recording: it maps recording (source) time
// to edited (output) time and back. Built from the edit's cuts followed by the
// computed retake cuts; never stored.
//
// Invariants after construction: cuts sorted by start; each longer than
// 0.0005 s; neighbours separated by more than 0.0005 s; every cut within
// [0, sourceDuration] (cuts that lie wholly outside the recording are dropped,
// since they would shorten the output without removing anything).
//
// The time mappings and outputDuration allocate nothing: the compositor calls
// sourceTime(forOutput) once per frame.
class CutTimeline {
public:
    // A closed range of source time.
    using Range = TimeRange;

    // Cuts closer than this are merged; cuts no longer than this are dropped.
    static constexpr double kMinimumGap = 0.0005;

    CutTimeline() = default;
    CutTimeline(std::vector<TimelineCut> cuts, double sourceDuration);

    const std::vector<TimelineCut>& cuts() const { return m_cuts; }
    double sourceDuration() const { return m_sourceDuration; }

    // What remains of the recording, ascending; never a range of zero length.
    std::vector<Range> keptRanges() const;

    // A time inside a cut lands on the join where the cut was removed. Not
    // capped at the output duration; NaN gives 0.
    double outputTime(double sourceTime) const;
    // A time on a join maps to the end of the removed cut; capped at the
    // source duration; NaN and negative times count as 0.
    double sourceTime(double outputTime) const;
    double outputDuration() const;

    bool operator==(const CutTimeline&) const = default;

private:
    std::vector<TimelineCut> m_cuts;
    double m_sourceDuration = 0;
};

}  // namespace rendivo

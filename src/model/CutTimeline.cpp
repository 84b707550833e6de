/*
 * Normalises a recording's cut list once, in the constructor, and then answers time queries
 * against it. The constructor orders, clamps, drops and merges cuts. keptRanges lists the gaps
 * between them, and outputTime, sourceTime and outputDuration each sum cut lengths in one pass,
 * which gives the right answer only because the list is sorted and non-overlapping.
 */
#include "model/CutTimeline.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Clamped at 0 so that a reversed cut can never add time back.
double nonNegativeLength(const TimelineCut& cut) {
    const double length = cut.end - cut.start;
    return length > 0 ? length : 0;
}

}  // namespace

CutTimeline::CutTimeline(std::vector<TimelineCut> cuts, double sourceDuration)
    : m_sourceDuration(sourceDuration >= 0 ? sourceDuration : 0) {
    const double duration = m_sourceDuration;

    // Order the ends first, then clamp both to the recording. Clamping before
    // ordering would turn a reversed cut that reaches outside the recording,
    // or one that lies wholly outside it, into a range beyond [0, duration]
    // that shortens the output while removing nothing.
    std::vector<TimelineCut> kept;
    kept.reserve(cuts.size());
    for (TimelineCut& cut : cuts) {
        // A NaN start reads as the recording's beginning and a NaN end as its end, so a
        // half-specified cut runs to that edge.
        const double a = std::isnan(cut.start) ? 0 : cut.start;
        const double b = std::isnan(cut.end) ? duration : cut.end;
        const double lo = std::max(std::min(a, b), 0.0);
        const double hi = std::min(std::max(a, b), duration);
        // The negated test also drops a NaN length. Example: duration 10 and cut 12…8 order to
        // 8…12, clamp to 8…10, and the cut is kept.
        if (!(hi - lo > kMinimumGap))
            continue;
        cut.start = lo;
        cut.end = hi;
        kept.push_back(std::move(cut));
    }

    // Stable, so cuts with equal starts keep their input order, and the first of them is the one
    // that survives the merge below.
    std::stable_sort(kept.begin(), kept.end(), [](const TimelineCut& l, const TimelineCut& r) { return l.start < r.start; });

    m_cuts.reserve(kept.size());
    for (TimelineCut& cut : kept) {
        // Overlapping, touching or nearly touching cuts join; for example, 1…3 and 3.0004…5 become
        // 1…5.
        if (!m_cuts.empty() && cut.start <= m_cuts.back().end + kMinimumGap) {
            // The earliest cut keeps its identity, kind and source.
            m_cuts.back().end = std::max(m_cuts.back().end, cut.end);
        } else {
            m_cuts.push_back(std::move(cut));
        }
    }
}

// Collects the gaps between the sorted cuts. Example: duration 10 with cuts 2…4 and 6…7 gives 0…2,
// 4…6 and 7…10; a cut that starts at 0 adds no leading range.
std::vector<CutTimeline::Range> CutTimeline::keptRanges() const {
    std::vector<Range> ranges;
    ranges.reserve(m_cuts.size() + 1);
    double cursor = 0;
    for (const TimelineCut& cut : m_cuts) {
        if (cut.start > cursor)
            ranges.push_back(Range{cursor, cut.start});
        cursor = cut.end;
    }
    if (m_sourceDuration > cursor)
        ranges.push_back(Range{cursor, m_sourceDuration});
    return ranges;
}

// Removes the length of every cut that ends at or before the time. Example with cuts 2…4 and 6…7:
// source 5 gives 3, source 3 (inside the first cut) gives 2, and source 8 gives 5.
double CutTimeline::outputTime(double sourceTime) const {
    if (std::isnan(sourceTime))
        return 0;
    double removed = 0;
    for (const TimelineCut& cut : m_cuts) {
        if (sourceTime >= cut.end) {
            removed += nonNegativeLength(cut);
            continue;
        }
        if (sourceTime > cut.start)
            return cut.start - removed;
        break;
    }
    const double result = sourceTime - removed;
    // A negative source time gives 0.
    return result > 0 ? result : 0;
}

// Adds each cut's length once the running time has reached that cut's start. Example with cuts 2…4
// and 6…7: output 2 gives 4, output 3 gives 5, and output 4 gives 7.
double CutTimeline::sourceTime(double outputTime) const {
    double c = outputTime >= 0 ? outputTime : 0;
    for (const TimelineCut& cut : m_cuts) {
        if (c >= cut.start)
            c += nonNegativeLength(cut);
        else
            break;
    }
    return std::min(c, m_sourceDuration);
}

// Example: duration 10 with cuts 2…4 and 6…7 gives 7.
double CutTimeline::outputDuration() const {
    double removed = 0;
    for (const TimelineCut& cut : m_cuts)
        removed += nonNegativeLength(cut);
    const double result = m_sourceDuration - removed;
    return result > 0 ? result : 0;
}

}  // namespace rendivo

/*
 * Merges time ranges after a stable sort by lower bound, growing the last merged range while each
 * next range starts within the gap.
 */
#include "model/TimeRange.h"

#include <algorithm>

namespace rendivo {

std::vector<TimeRange> mergeIntervals(std::vector<TimeRange> ranges, double gap) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const TimeRange& l, const TimeRange& r) { return l.lower < r.lower; });
    std::vector<TimeRange> merged;
    merged.reserve(ranges.size());
    for (const TimeRange& range : ranges) {
        // Example with gap 0.45: [0,1] and [1.3,2] merge into [0,2]. The max keeps [0,5] whole
        // when [1,2] follows it.
        if (!merged.empty() && range.lower - merged.back().upper <= gap)
            merged.back().upper = std::max(merged.back().upper, range.upper);
        else
            merged.push_back(range);
    }
    return merged;
}

}  // namespace rendivo

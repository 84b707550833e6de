/*
 * Finds speech by comparing each bucket level with a threshold derived from the levels themselves.
 * Each unbroken run of loud buckets becomes a time range, and the ranges are then merged and
 * filtered by length.
 */
#include "model/SpeechRegions.h"

#include "model/SilenceThreshold.h"

#include <cstddef>

namespace rendivo::SpeechRegions {

std::vector<TimeRange> detect(const std::vector<double>& levelsDB, double bucketDuration, double mergeGap,
                              double shortestSeconds) {
    if (levelsDB.empty())
        return {};
    const double threshold = silenceThreshold(levelsDB, kSensitivity);

    std::vector<TimeRange> runs;
    const size_t n = levelsDB.size();
    size_t i = 0;
    while (i < n) {
        // Example: with 0.1 s buckets and buckets 3–5 at or above the threshold, the run spans
        // 0.3–0.6 s. Its upper bound is the start of the first quiet bucket.
        if (!(levelsDB[i] >= threshold)) {  // NaN is quiet
            ++i;
            continue;
        }
        const size_t first = i;
        while (i < n && levelsDB[i] >= threshold)
            ++i;
        runs.push_back(TimeRange{double(first) * bucketDuration, double(i) * bucketDuration});
    }

    std::vector<TimeRange> kept;
    // Filtering comes after merging, so short bursts survive once they join a neighbour.
    for (const TimeRange& region : mergeIntervals(std::move(runs), mergeGap))
        if (region.upper - region.lower >= shortestSeconds)
            kept.push_back(region);
    return kept;
}

}  // namespace rendivo::SpeechRegions

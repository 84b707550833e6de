#pragma once

#include "model/TimeRange.h"

#include <vector>

namespace rendivo {

// Speech in a list of bucket levels: runs of buckets at or above the silence
// threshold (sensitivity 0.5), merged across gaps up to `mergeGap` seconds,
// keeping regions of at least `shortestSeconds`. Times count from the first
// bucket.
namespace SpeechRegions {

inline constexpr double kSensitivity = 0.5;
// What voice leveling and the mix planner pass.
inline constexpr double kMergeGap = 0.45;
inline constexpr double kShortestRegion = 0.15;

std::vector<TimeRange> detect(const std::vector<double>& levelsDB, double bucketDuration, double mergeGap,
                              double shortestSeconds);

}  // namespace SpeechRegions

}  // namespace rendivo

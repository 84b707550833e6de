#pragma once

#include <vector>

namespace rendivo {

// A closed range of seconds, lower ≤ upper: a kept range of the recording, a
// speech region, a padded ducking region.
struct TimeRange {
    double lower = 0;
    double upper = 0;

    double length() const { return upper - lower; }
    bool operator==(const TimeRange&) const = default;
};

// Sorts by lower bound (stable) and merges every range that starts no more
// than `gap` after the previous merged range ends. The result is sorted and
// disjoint; overlapping, touching and nearly touching ranges become one.
std::vector<TimeRange> mergeIntervals(std::vector<TimeRange> ranges, double gap);

}  // namespace rendivo

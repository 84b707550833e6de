/*
 * Clamps trim start, trim end, playhead and frame-step rate to a project. Both trim clamps rebuild
 * the kept range with `range` first, so a stored trim that is out of order is corrected before a
 * new time is judged.
 */
#include "editor/TrimRules.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Negative (and NaN) times count as 0.
double notNegative(double value) { return value > 0 ? value : 0; }

}  // namespace

TrimRange TrimRules::range(const RecordingProject& project) {
    const double duration = notNegative(project.duration);
    const double start = std::min(duration, notNegative(project.edit.trimStart));
    const double end = std::min(duration, std::max(start, project.edit.trimEnd.value_or(project.duration)));
    return {start, end, duration};
}

double TrimRules::clampedStart(const RecordingProject& project, double time) {
    const TrimRange trim = range(project);
    // Leaves at least 0.5 s before the kept end: end 4 and time 3.8 give 3.5, and an end under 0.5
    // gives 0.
    return std::min({trim.duration, notNegative(time), notNegative(trim.end - kShortestKept)});
}

std::optional<double> TrimRules::clampedEnd(const RecordingProject& project, double time) {
    const TrimRange trim = range(project);
    const double shortest = std::min(trim.start + kShortestKept, trim.duration);
    const double asked = std::isnan(time) ? 0 : std::min(time, trim.duration);
    const double end = std::max(shortest, asked);
    // This compares against the raw duration. With duration 10 and start 2, time 9.995 returns
    // none (up to the end), while time 1 is raised to 2.5.
    if (end >= project.duration - kEndSnap)
        return std::nullopt;
    return end;
}

double TrimRules::clampedPlayhead(const RecordingProject& project, double time) {
    return std::min(notNegative(project.duration), notNegative(time));
}

double TrimRules::stepRate(const RecordingProject& project) {
    return project.source.frameRate >= 2 ? double(project.source.frameRate) : 1.0;
}

}  // namespace rendivo

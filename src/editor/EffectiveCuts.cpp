/*
 * Builds the cut timeline that playback and export map through. It joins the project's own cuts
 * with the cuts its retake markers imply, over the project's duration. It also compares two such
 * timelines by duration and by their cuts in order.
 */
#include "editor/EffectiveCuts.h"

#include <algorithm>

namespace rendivo {

CutTimeline EffectiveCuts::timeline(const RecordingProject& project) {
    std::vector<TimelineCut> cuts = project.edit.cuts;
    std::vector<TimelineCut> retakes = RetakeMarker::retakeCuts(project.retakes, project.chapters, project.duration);
    cuts.insert(cuts.end(), retakes.begin(), retakes.end());
    return CutTimeline(std::move(cuts), project.duration);
}

bool EffectiveCuts::sameCuts(const CutTimeline& a, const CutTimeline& b) {
    const auto sameRange = [](const TimelineCut& x, const TimelineCut& y) {
        return x.start == y.start && x.end == y.end && x.kind == y.kind && x.sourceID == y.sourceID;
    };
    // Durations must match and the cuts are compared pairwise in the order cuts() gives them, so
    // lists of different lengths never count as equal.
    return a.sourceDuration() == b.sourceDuration() &&
           std::equal(a.cuts().begin(), a.cuts().end(), b.cuts().begin(), b.cuts().end(), sameRange);
}

}  // namespace rendivo

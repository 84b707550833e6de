#pragma once

#include "model/CutTimeline.h"
#include "model/RecordingProject.h"

namespace rendivo {

// The cut timeline that the editor plays through: the edit's cuts followed
// by the cuts of the decided retakes, normalised over the project's
// duration. Made afresh from the project every time; never cached, since
// the project changes with every edit.
class EffectiveCuts {
public:
    static CutTimeline timeline(const RecordingProject& project);

    // Whether two timelines remove the same ranges: the same source duration
    // and, cut by cut, the same start, end, kind and source. Identifiers are
    // not compared: retake cuts get new ones at every derivation.
    static bool sameCuts(const CutTimeline& a, const CutTimeline& b);
};

}  // namespace rendivo

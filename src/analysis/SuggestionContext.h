#pragma once

#include "analysis/SilenceRegion.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"

#include <vector>

namespace rendivo {

// Everything a suggestion rule set may look at: the project as it is now, the
// input events of the take and the padded silences of the microphone track
// (empty when none were found or detection has not run).
struct SuggestionContext {
    RecordingProject project;
    RecordingEvents events;
    std::vector<SilenceRegion> silences;
};

}  // namespace rendivo

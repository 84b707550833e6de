/*
 * Turns each silence region into a long-pause suggestion, but only while pause detection is
 * enabled. All the suggestions share one detail text built from the speech padding.
 */
#include "analysis/PauseSuggestionProvider.h"

#include "analysis/SuggestionText.h"

#include <algorithm>

namespace rendivo {

std::vector<EditSuggestion> PauseSuggestionProvider::suggestions(const SuggestionContext& context) const {
    const PauseDetectionSettings& settings = context.project.edit.pauseDetection;
    if (!settings.enabled)
        return {};
    const QString detail = QStringLiteral("No speech on the microphone. Removing it keeps ") +
                           fixedText(settings.speechPadding, 1) + QStringLiteral(" s of breathing room on each side.");
    std::vector<EditSuggestion> made;
    made.reserve(context.silences.size());
    for (const SilenceRegion& silence : context.silences) {
        const double length = silence.end - silence.start;
        // Confidence is a quarter per second of pause, capped at 1. A 2 s pause gives 0.5, and a
        // pause of 4 s or more gives 1.
        made.push_back(makeSuggestion(EditSuggestion::Kind::longPause, silence.start, silence.end,
                                      pauseLengthText(length) + QStringLiteral(" s of silence"), detail,
                                      std::min(length * 0.25, 1.0)));
    }
    return made;
}

}  // namespace rendivo

/*
 * Makes one suggestion per retake-kind marker whose section before the button press lasts more
 * than 0.5 s. Each suggestion spans from the section start to the press, takes the marker's id,
 * and has a status mapped from the marker's decision.
 */
#include "analysis/RetakeSuggestionProvider.h"

#include "analysis/SuggestionText.h"
#include "model/TimeText.h"

#include <algorithm>

namespace rendivo {

namespace {

constexpr double kShortestSection = 0.5;  // a section must be longer than this
constexpr double kConfidence = 0.9;

// Using the new take maps to applied, and keeping the original or both maps to ignored. Pending,
// and any value the switch does not name, falls through to pending.
EditSuggestion::Status statusOf(RetakeMarker::Decision decision) {
    switch (decision) {
    case RetakeMarker::Decision::useNewTake:
        return EditSuggestion::Status::applied;
    case RetakeMarker::Decision::keepOriginal:
    case RetakeMarker::Decision::keepBoth:
        return EditSuggestion::Status::ignored;
    case RetakeMarker::Decision::pending:
        break;
    }
    return EditSuggestion::Status::pending;
}

}  // namespace

std::vector<EditSuggestion> RetakeSuggestionProvider::suggestions(const SuggestionContext& context) const {
    std::vector<EditSuggestion> made;
    for (const RetakeMarker& marker : context.project.retakes) {
        // Mistake marks belong to the transcript rules.
        if (marker.kind != RetakeMarker::Kind::retake || !(marker.time - marker.sectionStart > kShortestSection))
            continue;
        const double removed = std::max(marker.time - marker.sectionStart, 0.0);
        EditSuggestion suggestion = makeSuggestion(
            EditSuggestion::Kind::retakeAvailable, marker.sectionStart, marker.time,
            QStringLiteral("Retake from ") + formatTime(marker.sectionStart),
            QStringLiteral("You pressed Retake at ") + formatTime(marker.time) +
                QStringLiteral(". Using the new take removes the ") + fixedText(removed, 0) + QStringLiteral(" s before it."),
            kConfidence);
        // The marker's id, so that the suggestion and its marker find each other.
        suggestion.id = marker.id;
        // Setting the status after makeSuggestion overrides whatever status it gave.
        suggestion.status = statusOf(marker.decision);
        made.push_back(std::move(suggestion));
    }
    return made;
}

}  // namespace rendivo

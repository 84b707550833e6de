/*
 * Builds every provider suggestion in one place: it starts pending, names the calling provider as
 * its source, and orders its two times so that start ≤ end.
 */
#include "analysis/SuggestionProvider.h"

#include <algorithm>
#include <utility>

namespace rendivo {

EditSuggestion SuggestionProvider::makeSuggestion(EditSuggestion::Kind kind, double timeA, double timeB, QString title,
                                                  QString detail, double confidence) const {
    EditSuggestion suggestion;
    suggestion.kind = kind;
    suggestion.start = std::min(timeA, timeB);
    suggestion.end = std::max(timeA, timeB);
    suggestion.title = std::move(title);
    suggestion.detail = std::move(detail);
    suggestion.confidence = confidence;
    suggestion.status = EditSuggestion::Status::pending;
    // Because name() is virtual, this is the derived provider's name, which the engine matches
    // against the providers it ran.
    suggestion.source = name();
    return suggestion;
}

}  // namespace rendivo

#pragma once

#include "analysis/SuggestionProvider.h"

namespace rendivo {

// Reads what was said: restarts announced in speech, the first of two attempts that begin with the
// same words, filler words, and the stretch before each Mark Mistake.
class TranscriptSuggestionProvider final : public SuggestionProvider {
public:
    QString name() const override { return QStringLiteral("transcript"); }
    std::vector<EditSuggestion> suggestions(const SuggestionContext& context) const override;
};

}  // namespace rendivo

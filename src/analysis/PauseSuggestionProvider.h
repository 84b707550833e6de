#pragma once

#include "analysis/SuggestionProvider.h"

namespace rendivo {

// Proposes cutting each long silence of the microphone track.
class PauseSuggestionProvider final : public SuggestionProvider {
public:
    QString name() const override { return QStringLiteral("pauses"); }
    std::vector<EditSuggestion> suggestions(const SuggestionContext& context) const override;
};

}  // namespace rendivo

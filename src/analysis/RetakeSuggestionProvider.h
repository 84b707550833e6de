#pragma once

#include "analysis/SuggestionProvider.h"

namespace rendivo {

// Turns each retake marker set during the take into a suggestion to drop the failed attempt; its
// status mirrors the marker's decision.
class RetakeSuggestionProvider final : public SuggestionProvider {
public:
    QString name() const override { return QStringLiteral("retakes"); }
    std::vector<EditSuggestion> suggestions(const SuggestionContext& context) const override;
};

}  // namespace rendivo

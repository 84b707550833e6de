#pragma once

#include "analysis/SuggestionProvider.h"

namespace rendivo {

// Proposes removing long stretches in which nothing happens and, while automatic zoom is off,
// zooming in where several clicks come close together.
class ActivitySuggestionProvider final : public SuggestionProvider {
public:
    QString name() const override { return QStringLiteral("activity"); }
    std::vector<EditSuggestion> suggestions(const SuggestionContext& context) const override;
};

}  // namespace rendivo

#pragma once

#include "analysis/SuggestionProvider.h"

namespace rendivo {

// Proposes chapter marks from the script's chapter cues, spoken transitions and whiteboard
// openings, at least 10 s from existing chapters and from each other and never in the first 1.5 s.
class ChapterSuggestionProvider final : public SuggestionProvider {
public:
    QString name() const override { return QStringLiteral("chapters"); }
    std::vector<EditSuggestion> suggestions(const SuggestionContext& context) const override;
};

}  // namespace rendivo

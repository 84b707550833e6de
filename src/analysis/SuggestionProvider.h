#pragma once

#include "analysis/SuggestionContext.h"
#include "model/EditSuggestion.h"

#include <QString>

#include <vector>

namespace rendivo {

// One rule set of the suggestion engine. A provider holds no state: its fresh
// suggestions are a function of the context alone (apart from their new ids),
// and every suggestion it makes names it in `source`.
class SuggestionProvider {
public:
    virtual ~SuggestionProvider() = default;

    virtual QString name() const = 0;
    virtual std::vector<EditSuggestion> suggestions(const SuggestionContext& context) const = 0;

protected:
    // A pending suggestion of this provider with a new id over the two times
    // given in either order: the smaller becomes `start`.
    EditSuggestion makeSuggestion(EditSuggestion::Kind kind, double timeA, double timeB, QString title, QString detail,
                                  double confidence) const;
};

}  // namespace rendivo

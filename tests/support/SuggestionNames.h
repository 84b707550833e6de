#pragma once

// The short names the suggestion tests use for a suggestion's kind and
// review status.

#include "model/EditSuggestion.h"

namespace rendivo::test {

using SuggestionKind = EditSuggestion::Kind;
using SuggestionStatus = EditSuggestion::Status;

}  // namespace rendivo::test

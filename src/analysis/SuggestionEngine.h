#pragma once

// The suggestion engine proposes edits for a recorded project: it runs its
// fixed list of rule sets (or a named subset), merges their fresh suggestions
// into the project's stored list without undoing the author's decisions,
// drops near-duplicates and orders the result by start time.
//
// Pure functions: nothing is read from disk and no state is kept between
// calls. The provider list and the providers' fixed tables are built once on
// first use (function-local statics), so calls from any thread are safe.

#include "analysis/SuggestionContext.h"
#include "analysis/SuggestionProvider.h"
#include "model/EditSuggestion.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace rendivo {

class SuggestionEngine {
public:
    // The rule sets in the order their fresh suggestions are produced:
    // "pauses", "retakes", "transcript", "chapters", "activity".
    static const std::vector<const SuggestionProvider*>& providers();

    // Runs the providers named in `only` (all of them without it; names of no
    // provider are ignored) and returns `existing` with the pending
    // suggestions of the providers that ran replaced by their fresh ones.
    // Applied and ignored suggestions always stay, and a fresh suggestion of
    // the same kind and source as one already in the result, with its start
    // within 0.75 s and its end within 1.5 s, is dropped. The result is sorted
    // by start; equal starts keep kept before fresh, fresh in provider order.
    static std::vector<EditSuggestion> suggestions(const std::vector<EditSuggestion>& existing,
                                                   const SuggestionContext& context,
                                                   const std::optional<QSet<QString>>& only = std::nullopt);
};

// A chapter title from spoken words: " ,.!?;:-" trimmed from both ends, words
// split at spaces, each word's first character upper-cased, except that stop
// words ("a", "the", "of", …) after the first word are lower-cased.
QString chapterTitleCase(const QString& text);

// The lower-cased words of a transcript text, split at every character that
// is neither a letter, a mark nor a number, in any script.
QStringList transcriptWords(const QString& text);

}  // namespace rendivo

#pragma once

// The words of the suggestion banners and the suggestions tab, and the
// small sums behind them, apart from any widget so they can be checked
// directly. Any thread; no state.

#include "model/EditSuggestion.h"
#include "model/RecordingProject.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace rendivo {

// The kinds in the order their groups are listed.
inline constexpr std::array<EditSuggestion::Kind, 8> suggestionGroupOrder{
    EditSuggestion::Kind::longPause,       EditSuggestion::Kind::possibleRestart, EditSuggestion::Kind::repeatedPhrase,
    EditSuggestion::Kind::fillerWord,      EditSuggestion::Kind::retakeAvailable, EditSuggestion::Kind::suggestedChapter,
    EditSuggestion::Kind::suggestedZoom,   EditSuggestion::Kind::deadSection};

// The kinds that have a banner, top to bottom under the analysis banner.
inline constexpr std::array<EditSuggestion::Kind, 3> suggestionBannerKinds{
    EditSuggestion::Kind::longPause, EditSuggestion::Kind::suggestedChapter, EditSuggestion::Kind::retakeAvailable};

// The kind by the short name the suggestion views use.
using SuggestionKind = EditSuggestion::Kind;

QString suggestionGroupTitle(EditSuggestion::Kind kind);
// What applying a suggestion of the kind is called ("Remove", "Add chapter", …).
QString suggestionPrimaryAction(EditSuggestion::Kind kind);
// The bulk button of a group: "Remove all (3)".
QString suggestionBulkTitle(EditSuggestion::Kind kind, qsizetype pending);

// The banner's icon, its text for the pending suggestions of its kind, and
// its bulk button; none for a kind without a banner.
QString suggestionBannerSymbol(EditSuggestion::Kind kind);
std::optional<QString> suggestionBannerText(EditSuggestion::Kind kind, const std::vector<EditSuggestion>& pending);
QString suggestionBannerBulkTitle(EditSuggestion::Kind kind);

// Where "Preview" stops before its padding: the suggestion's end, or half a
// second after its start when the end is not later than that.
double suggestionPreviewEnd(const EditSuggestion& suggestion);

// The export's one-line summary: "1920 × 1080 · 30 fps · 4:05", then
// " · n cuts removed" when the export removes any.
QString exportSummaryLine(const RecordingProject& project);

}  // namespace rendivo

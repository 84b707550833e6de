/*
 * Maps each suggestion kind to its display strings through switch tables, builds banner texts from
 * a list of pending suggestions, and composes the export summary from exportSummary and
 * exportCutTimeline. The functions are pure and share no state.
 */
#include "editor_ui/SuggestionTexts.h"

#include "analysis/SuggestionText.h"
#include "model/CutTimeline.h"
#include "model/TimeText.h"
#include "render/ExportSummary.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Forms the plural by appending "s" unless n is 1: 0 gives "0 retakes" and 1 gives "1 retake".
QString countedNoun(qsizetype n, const QString& singular) {
    return QString::number(n) + QLatin1Char(' ') + singular + (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

QString suggestionGroupTitle(SuggestionKind kind) {
    switch (kind) {
    case SuggestionKind::longPause: return QStringLiteral("Long pause");
    case SuggestionKind::possibleRestart: return QStringLiteral("Possible restart");
    case SuggestionKind::repeatedPhrase: return QStringLiteral("Repeated phrase");
    case SuggestionKind::fillerWord: return QStringLiteral("Filler word");
    case SuggestionKind::retakeAvailable: return QStringLiteral("Retake available");
    case SuggestionKind::suggestedChapter: return QStringLiteral("Suggested chapter");
    case SuggestionKind::suggestedZoom: return QStringLiteral("Suggested zoom");
    case SuggestionKind::deadSection: return QStringLiteral("Possible dead section");
    }
    // Reached only by a value outside the listed cases; it yields an empty title.
    return {};
}

QString suggestionPrimaryAction(SuggestionKind kind) {
    switch (kind) {
    case SuggestionKind::retakeAvailable: return QStringLiteral("Use new take");
    case SuggestionKind::suggestedChapter: return QStringLiteral("Add chapter");
    case SuggestionKind::suggestedZoom: return QStringLiteral("Add zoom");
    case SuggestionKind::longPause:
    case SuggestionKind::possibleRestart:
    case SuggestionKind::repeatedPhrase:
    case SuggestionKind::fillerWord:
    case SuggestionKind::deadSection: return QStringLiteral("Remove");
    }
    return {};
}

QString suggestionBulkTitle(SuggestionKind kind, qsizetype pending) {
    // For example, longPause with 3 pending gives "Remove all (3)".
    return suggestionPrimaryAction(kind) + QStringLiteral(" all (") + QString::number(pending) + QLatin1Char(')');
}

QString suggestionBannerSymbol(SuggestionKind kind) {
    switch (kind) {
    case SuggestionKind::longPause: return QStringLiteral("pause.circle");
    case SuggestionKind::suggestedChapter: return QStringLiteral("bookmark");
    case SuggestionKind::retakeAvailable: return QStringLiteral("arrow.triangle.2.circlepath");
    // Kinds without a banner get an empty symbol name.
    default: return {};
    }
}

std::optional<QString> suggestionBannerText(SuggestionKind kind, const std::vector<EditSuggestion>& pending) {
    const auto n = qsizetype(pending.size());
    switch (kind) {
    case SuggestionKind::longPause: {
        // The lengths as the rows show them, so that a pause listed as
        // "1.0 s of silence" counts a second even when its times differ by
        // 0.96 s, or by a hair under 1 s.
        double total = 0;
        for (const EditSuggestion& s : pending) {
            const double length = s.end - s.start;
            // A pause read backwards (or with a broken time) counts as none.
            if (std::isfinite(length) && length > 0)
                total += pauseLengthAsListed(length);
        }
        // The count includes every pending entry, even one whose length was skipped. So three
        // pauses, one of them ending before it starts, read "3 possible pauses" but total only the
        // other two.
        return countedNoun(n, QStringLiteral("possible pause")) + QStringLiteral(" · ") + formatTime(total);
    }
    case SuggestionKind::suggestedChapter: return countedNoun(n, QStringLiteral("chapter suggestion"));
    case SuggestionKind::retakeAvailable:
        return countedNoun(n, QStringLiteral("retake")) + QStringLiteral(" to decide — newer take suggested");
    // Only the three banner kinds have a text; std::nullopt lets callers tell "no banner" apart
    // from an empty string.
    default: return std::nullopt;
    }
}

QString suggestionBannerBulkTitle(SuggestionKind kind) {
    switch (kind) {
    case SuggestionKind::longPause: return QStringLiteral("Remove All");
    case SuggestionKind::suggestedChapter: return QStringLiteral("Add All");
    case SuggestionKind::retakeAvailable: return QStringLiteral("Use New Takes");
    default: return {};
    }
}

double suggestionPreviewEnd(const EditSuggestion& suggestion) {
    // A preview always runs at least half a second: 4.0 to 4.2 ends at 4.5, and 4.0 to 6.0 ends at
    // 6.0.
    const double shortest = suggestion.start + 0.5;
    return suggestion.end > shortest ? suggestion.end : shortest;
}

QString exportSummaryLine(const RecordingProject& project) {
    const ExportSummary summary = exportSummary(project);
    // Clamped, so an output end before its start shows as zero length rather than a negative one.
    const double length = std::max(0.0, summary.outputEnd - summary.outputStart);
    // Width and height are truncated to int, so 1920.0 prints as 1920.
    QString line = QString::number(int(summary.renderSize.width())) + QStringLiteral(" × ") +
                   QString::number(int(summary.renderSize.height())) + QStringLiteral(" · ") +
                   QString::number(summary.fps) + QStringLiteral(" fps · ") + formatTime(length);
    const std::size_t cuts = exportCutTimeline(project).cuts().size();
    // The cuts clause is added only when the export timeline has at least one cut.
    if (cuts > 0)
        line += QStringLiteral(" · ") + QString::number(cuts) + QStringLiteral(" cuts removed");
    return line;
}

}  // namespace rendivo

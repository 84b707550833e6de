/*
 * Reviews the project's edit suggestions through a ProjectHolder: queries them, and applies,
 * reverts, ignores or renames them. Each change copies the project, edits the copy and assigns it
 * back, and several operations assign more than once, so every step passes through the holder.
 * Applying creates a chapter, zoom marker or cut and keeps its ID in appliedObjectID, so that
 * revert can remove it. Retake suggestions instead change the retake marker that shares the
 * suggestion's ID. Suggestions are found again by ID before each change.
 */
#include "editor/SuggestionReview.h"

#include "editor/EditingOperations.h"
#include "editor/ProjectListEdits.h"
#include "model/Json.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace rendivo {

using listedits::indexOfId;
using listedits::removeWithId;
using Status = EditSuggestion::Status;
using Decision = RetakeMarker::Decision;

namespace {

// Keeps the project's order of suggestions.
std::vector<EditSuggestion> suggestionsWhere(const RecordingProject& project, auto&& keep) {
    std::vector<EditSuggestion> result;
    std::copy_if(project.suggestions.begin(), project.suggestions.end(), std::back_inserter(result), keep);
    return result;
}

// Only these kinds become timeline cuts. Retakes, chapters and zooms give none and are handled on
// their own in applySuggestion.
std::optional<TimelineCut::Kind> cutKindOf(EditSuggestion::Kind kind) {
    using K = EditSuggestion::Kind;
    switch (kind) {
    case K::longPause:
        return TimelineCut::Kind::pause;
    case K::possibleRestart:
        return TimelineCut::Kind::restart;
    case K::repeatedPhrase:
    case K::fillerWord:
        return TimelineCut::Kind::filler;
    case K::deadSection:
        return TimelineCut::Kind::deadSection;
    case K::retakeAvailable:
    case K::suggestedChapter:
    case K::suggestedZoom:
        break;
    }
    return std::nullopt;
}

// Both keepOriginal and keepBoth map to ignored; only useNewTake counts as applied.
Status statusOf(Decision decision) {
    switch (decision) {
    case Decision::pending:
        return Status::pending;
    case Decision::useNewTake:
        return Status::applied;
    case Decision::keepOriginal:
    case Decision::keepBoth:
        break;
    }
    return Status::ignored;
}

// NaN becomes 0, and other values are clamped to 0…1, so 1.3 becomes 1.
double clampedCoordinate(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

SuggestionReview::SuggestionReview(ProjectHolder& holder, const RecordingEvents& events)
    : m_holder(holder), m_events(events) {}

std::vector<EditSuggestion> SuggestionReview::pendingSuggestions(const RecordingProject& project) {
    return suggestionsWhere(project, [](const EditSuggestion& s) { return s.status == Status::pending; });
}

std::vector<EditSuggestion> SuggestionReview::ignoredSuggestions(const RecordingProject& project) {
    return suggestionsWhere(project, [](const EditSuggestion& s) { return s.status == Status::ignored; });
}

std::vector<EditSuggestion> SuggestionReview::pendingSuggestionsOfKind(const RecordingProject& project, Kind kind) {
    return suggestionsWhere(project,
                            [kind](const EditSuggestion& s) { return s.status == Status::pending && s.kind == kind; });
}

// Dismissed banners are stored as the kind's enum name text.
bool SuggestionReview::isBannerDismissed(const RecordingProject& project, Kind kind) {
    const auto& dismissed = project.analysis.dismissedBanners;
    return std::find(dismissed.begin(), dismissed.end(), json::enumName(kind)) != dismissed.end();
}

NormalizedPoint SuggestionReview::zoomCentre(const EditSuggestion& suggestion, const RecordingEvents& events) {
    std::vector<double> numbers;
    // A zoom suggestion holds its centre in chapterTitle as "x,y". Pieces that are not numbers are
    // skipped, so "0.3,abc,0.7" still gives (0.3, 0.7).
    const QStringList pieces = suggestion.chapterTitle.value_or(QString()).split(u',', Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (ok)
            numbers.push_back(value);
    }
    NormalizedPoint centre{0.5, 0.5};
    // Exactly two numbers are needed. Otherwise the mouse position at the suggestion's start is
    // used, and failing that the centre of the picture.
    if (numbers.size() == 2)
        centre = NormalizedPoint{numbers[0], numbers[1]};
    else if (const auto mouse = events.mousePosition(suggestion.start))
        centre = *mouse;
    return NormalizedPoint{clampedCoordinate(centre.x), clampedCoordinate(centre.y)};
}

void SuggestionReview::applySuggestion(QUuid id) {
    const auto position = indexOfId(m_holder.project().suggestions, id);
    // An unknown ID, or a suggestion that is already applied, changes nothing.
    if (!position)
        return;
    EditSuggestion suggestion = m_holder.project().suggestions[*position];
    if (suggestion.status == Status::applied)
        return;

    // Shares the holder, so the appends below go through the same assignments.
    EditingOperations markers(m_holder);
    if (suggestion.kind == Kind::retakeAvailable) {
        // setRetakeDecision marks the stored suggestion applied; the storeAt below then writes
        // this copy as well.
        setRetakeDecision(suggestion, Decision::useNewTake);
    } else if (suggestion.kind == Kind::suggestedChapter) {
        // The title is the suggested chapter title, or the suggestion's own title when there is
        // none.
        const Chapter chapter{QUuid::createUuid(), suggestion.start, suggestion.chapterTitle.value_or(suggestion.title)};
        markers.appendChapter(chapter);
        suggestion.appliedObjectID = chapter.id;
    } else if (suggestion.kind == Kind::suggestedZoom) {
        const ZoomMarker marker{QUuid::createUuid(), suggestion.start, zoomCentre(suggestion, m_events), std::nullopt,
                                std::nullopt};
        markers.appendZoomMarker(marker);
        suggestion.appliedObjectID = marker.id;
    } else if (const auto cutKind = cutKindOf(suggestion.kind)) {
        TimelineCut cut;
        // Orders the range, so a suggestion from 12 s to 10 s gives a cut from 10 s to 12 s.
        cut.start = std::min(suggestion.start, suggestion.end);
        cut.end = std::max(suggestion.start, suggestion.end);
        cut.kind = *cutKind;
        // Links the cut back to the suggestion that made it.
        cut.sourceID = suggestion.id;
        RecordingProject project = m_holder.project();
        project.edit.cuts.push_back(cut);
        assign(std::move(project));
        suggestion.appliedObjectID = cut.id;
    }

    suggestion.status = Status::applied;
    // Writes into the project as it is after the steps above, so their assignments are kept.
    storeAt(*position, std::move(suggestion));
}

void SuggestionReview::storeAt(std::size_t position, EditSuggestion suggestion) {
    RecordingProject project = m_holder.project();
    // An index past the end stores nothing.
    if (position < project.suggestions.size()) {
        project.suggestions[position] = std::move(suggestion);
        assign(std::move(project));
    }
}

void SuggestionReview::revertSuggestion(EditSuggestion given) {
    const auto position = indexOfId(m_holder.project().suggestions, given.id);
    if (!position)
        return;
    EditSuggestion suggestion = m_holder.project().suggestions[*position];

    // The kind is not checked here: the created ID is removed from cuts, chapters and zoom markers
    // alike, with one assignment after each list.
    if (const auto created = suggestion.appliedObjectID) {
        RecordingProject project = m_holder.project();
        removeWithId(project.edit.cuts, *created);
        assign(project);
        removeWithId(project.chapters, *created);
        assign(project);
        removeWithId(project.zoomMarkers, *created);
        assign(std::move(project));
        suggestion.appliedObjectID.reset();
    }
    // A reverted retake goes back to pending on its marker as well.
    if (suggestion.kind == Kind::retakeAvailable)
        setRetakeDecision(suggestion, Decision::pending);

    suggestion.status = Status::pending;
    storeAt(*position, std::move(suggestion));
}

void SuggestionReview::ignoreSuggestion(EditSuggestion given) {
    const auto position = indexOfId(m_holder.project().suggestions, given.id);
    if (!position)
        return;
    // An applied suggestion is reverted first, so the objects it created are removed before it is
    // ignored.
    if (m_holder.project().suggestions[*position].status == Status::applied)
        revertSuggestion(given);

    // The project is read again because the revert may have assigned it several times.
    RecordingProject project = m_holder.project();
    if (*position < project.suggestions.size()) {
        project.suggestions[*position].status = Status::ignored;
        assign(std::move(project));
    }
    // Uses the kind of the given suggestion. keepBoth maps to ignored, so the stored status stays
    // ignored.
    if (given.kind == Kind::retakeAvailable)
        setRetakeDecision(given, Decision::keepBoth);
}

void SuggestionReview::ignoreSuggestionsOfKind(Kind kind) {
    // Pending suggestions are listed once, before the loop. Each ignore then finds its suggestion
    // again by ID in the current project.
    for (const EditSuggestion& suggestion : pendingSuggestionsOfKind(m_holder.project(), kind))
        ignoreSuggestion(suggestion);
    // The banner is dismissed even when no suggestion of that kind was pending.
    dismissBanner(kind);
}

void SuggestionReview::setRetakeDecision(EditSuggestion suggestion, Decision decision) {
    RecordingProject project = m_holder.project();
    // Without a retake marker of that ID, neither the marker nor the suggestion status changes.
    const auto marker = indexOfId(project.retakes, suggestion.id);
    if (!marker)
        return;
    project.retakes[*marker].decision = decision;
    assign(project);

    if (const auto stored = indexOfId(project.suggestions, suggestion.id)) {
        // The stored status follows the decision through statusOf.
        project.suggestions[*stored].status = statusOf(decision);
        assign(std::move(project));
    }
}

void SuggestionReview::dismissBanner(Kind kind) {
    // This check keeps each kind at most once in the dismissed list.
    if (isBannerDismissed(m_holder.project(), kind))
        return;
    RecordingProject project = m_holder.project();
    project.analysis.dismissedBanners.push_back(json::enumName(kind));
    assign(std::move(project));
}

void SuggestionReview::setSuggestedChapterTitle(QUuid id, QString title) {
    RecordingProject project = m_holder.project();
    const auto position = indexOfId(project.suggestions, id);
    if (!position)
        return;
    // The title is stored even when the suggestion is not applied. When it is applied, the chapter
    // it created is renamed to match.
    project.suggestions[*position].chapterTitle = title;
    assign(project);

    const auto created = project.suggestions[*position].appliedObjectID;
    if (!created)
        return;
    if (const auto chapter = indexOfId(project.chapters, *created)) {
        project.chapters[*chapter].title = title;
        assign(std::move(project));
    }
}

void SuggestionReview::deleteRetake(QUuid id) {
    RecordingProject project = m_holder.project();
    // The retake marker and its suggestion share an ID, so both are removed, each with its own
    // assignment.
    removeWithId(project.retakes, id);
    assign(project);
    removeWithId(project.suggestions, id);
    assign(std::move(project));
}

}  // namespace rendivo

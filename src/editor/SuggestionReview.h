#pragma once

// Reviewing the edit suggestions of the open project: applying one makes a
// cut, a chapter, a zoom marker or a retake decision; reverting removes
// exactly what applying made; ignoring sets it aside, and a kind's banner can
// be dismissed. Every step that changes the project is one assignment
// through the holder, so the change handling sees each of them. Ids that
// match nothing change nothing. GUI thread, synchronous.

#include "editor/ProjectHolder.h"
#include "model/EditSuggestion.h"
#include "model/NormalizedPoint.h"
#include "model/RecordingEvents.h"
#include "model/RetakeMarker.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <vector>

namespace rendivo {

class SuggestionReview {
public:
    using Kind = EditSuggestion::Kind;

    // `events` is read for the mouse position a zoom falls back to.
    SuggestionReview(ProjectHolder& holder, const RecordingEvents& events);

    // In stored order.
    static std::vector<EditSuggestion> pendingSuggestions(const RecordingProject& project);
    static std::vector<EditSuggestion> ignoredSuggestions(const RecordingProject& project);
    static std::vector<EditSuggestion> pendingSuggestionsOfKind(const RecordingProject& project, Kind kind);
    static bool isBannerDismissed(const RecordingProject& project, Kind kind);

    // A pending or ignored suggestion becomes applied; an applied one is left alone.
    void applySuggestion(QUuid id);
    // Suggestions, ids and texts are taken by value: a caller may pass an
    // element of the project that the first step replaces.
    // Only the id of `suggestion` is used: the stored one is reverted.
    void revertSuggestion(EditSuggestion suggestion);
    void ignoreSuggestion(EditSuggestion suggestion);
    void ignoreSuggestionsOfKind(Kind kind);
    // The marker with the suggestion's id gets the decision and the
    // suggestion the matching status; nothing without such a marker.
    void setRetakeDecision(EditSuggestion suggestion, RetakeMarker::Decision decision);
    void dismissBanner(Kind kind);
    void setSuggestedChapterTitle(QUuid id, QString title);
    // Removes the marker and every suggestion with its id.
    void deleteRetake(QUuid id);

    // The centre of an applied zoom suggestion: the two numbers of its
    // `chapterTitle` ("x,y"; empty pieces dropped, non-numbers skipped), else
    // the mouse position at its start, else the middle; clamped into 0…1
    // with NaN read as 0.
    static NormalizedPoint zoomCentre(const EditSuggestion& suggestion, const RecordingEvents& events);

private:
    void assign(RecordingProject project) { m_holder.assignProject(std::move(project)); }
    // Puts the changed copy back where it was found: one assignment.
    void storeAt(std::size_t position, EditSuggestion suggestion);

    ProjectHolder& m_holder;
    const RecordingEvents& m_events;
};

}  // namespace rendivo

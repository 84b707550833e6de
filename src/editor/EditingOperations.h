#pragma once

// The edits of markers, captions and names of the open project: chapters and
// zoom markers added at the playhead, renames and deletions, caption changes,
// source names and the project's name. Every step is one assignment through
// the holder; nothing here saves or refreshes by itself (the change handling
// does). Ids that match nothing leave the project as it was. GUI thread.

#include "editor/ProjectHolder.h"
#include "model/CaptionSegment.h"
#include "model/Chapter.h"
#include "model/RecordingEvents.h"
#include "model/ZoomMarker.h"

#include <QString>
#include <QUuid>

namespace rendivo {

class EditingOperations {
public:
    explicit EditingOperations(ProjectHolder& holder);

    // "Chapter N", N the number of chapters after the add.
    void addChapterAtPlayhead(double currentTime);
    void renameChapter(QUuid id, const QString& title);
    void deleteChapter(QUuid id);
    // At the mouse position at the playhead, unclamped; the middle without samples.
    void addZoomMarkerAtPlayhead(double currentTime, const RecordingEvents& events);
    void deleteZoomMarker(QUuid id);
    // Replaces the segment with the same id in place; `words` stay as they are.
    void updateCaption(const CaptionSegment& segment);
    void deleteCaption(QUuid id);
    // A name that is blank once trimmed removes the custom name.
    void renameSourceChange(QUuid id, const QString& name);
    // A name that is blank once trimmed is refused.
    void renameProject(const QString& name);

    // Appends, then sorts by time: two assignments.
    void appendChapter(Chapter chapter);
    void appendZoomMarker(ZoomMarker marker);

private:
    ProjectHolder& m_holder;
};

// White space and line breaks removed at both ends.
QString trimmedName(const QString& name);

}  // namespace rendivo

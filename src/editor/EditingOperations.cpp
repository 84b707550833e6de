/*
 * Carries out the marker, caption and name edits on a copy of the holder's project and hands the
 * copy back through assignProject. Chapters and zoom markers are appended and then sorted by time
 * in two assignments. Lookups by id go through the list-edit helpers. Renames and caption updates
 * end without an assignment when the id matches nothing, while deletions assign the copy either
 * way.
 */
#include "editor/EditingOperations.h"

#include "editor/ProjectListEdits.h"

#include <utility>
#include <vector>

namespace rendivo {

using listedits::indexOfId;
using listedits::removeWithId;
using listedits::sortStablyBy;

QString trimmedName(const QString& name) { return name.trimmed(); }

EditingOperations::EditingOperations(ProjectHolder& holder) : m_holder(holder) {}

namespace {

// Appends `element` to the project's list, then sorts the list by time:
// two assignments, so the change handling sees the list before the sort.
template <class T>
void appendThenSort(ProjectHolder& holder, std::vector<T> RecordingProject::*list, T element) {
    RecordingProject project = holder.project();
    (project.*list).push_back(std::move(element));
    holder.assignProject(project);
    // A stable sort, so a new element whose time equals an existing one's lands after it rather
    // than before.
    sortStablyBy(project.*list, &T::time);
    holder.assignProject(std::move(project));
}

}  // namespace

void EditingOperations::appendChapter(Chapter chapter) {
    appendThenSort(m_holder, &RecordingProject::chapters, std::move(chapter));
}

void EditingOperations::appendZoomMarker(ZoomMarker marker) {
    appendThenSort(m_holder, &RecordingProject::zoomMarkers, std::move(marker));
}

void EditingOperations::addChapterAtPlayhead(double currentTime) {
    // Counted before the append, whatever titles are already used: with two chapters the new one
    // is titled "Chapter 3", even if "Chapter 3" already exists.
    const auto number = m_holder.project().chapters.size() + 1;
    appendChapter(Chapter{QUuid::createUuid(), currentTime, QStringLiteral("Chapter %1").arg(number)});
}

void EditingOperations::renameChapter(QUuid id, const QString& title) {
    RecordingProject project = m_holder.project();
    if (const auto index = indexOfId(project.chapters, id)) {
        project.chapters[*index].title = title;
        m_holder.assignProject(std::move(project));
    }
}

void EditingOperations::deleteChapter(QUuid id) {
    RecordingProject project = m_holder.project();
    // Assigned whether or not an element with the id was removed.
    removeWithId(project.chapters, id);
    m_holder.assignProject(std::move(project));
}

void EditingOperations::addZoomMarkerAtPlayhead(double currentTime, const RecordingEvents& events) {
    const NormalizedPoint centre = events.mousePosition(currentTime).value_or(NormalizedPoint{0.5, 0.5});
    appendZoomMarker(ZoomMarker{QUuid::createUuid(), currentTime, centre, std::nullopt, std::nullopt});
}

void EditingOperations::deleteZoomMarker(QUuid id) {
    RecordingProject project = m_holder.project();
    removeWithId(project.zoomMarkers, id);
    m_holder.assignProject(std::move(project));
}

void EditingOperations::updateCaption(const CaptionSegment& segment) {
    RecordingProject project = m_holder.project();
    // A project without a caption track has no segment to replace, so nothing is assigned.
    if (!project.captions)
        return;
    if (const auto index = indexOfId(project.captions->segments, segment.id)) {
        project.captions->segments[*index] = segment;
        m_holder.assignProject(std::move(project));
    }
}

void EditingOperations::deleteCaption(QUuid id) {
    RecordingProject project = m_holder.project();
    if (!project.captions)
        return;
    removeWithId(project.captions->segments, id);
    m_holder.assignProject(std::move(project));
}

void EditingOperations::renameSourceChange(QUuid id, const QString& name) {
    RecordingProject project = m_holder.project();
    const auto index = indexOfId(project.sources, id);
    if (!index)
        return;
    const QString trimmed = trimmedName(name);
    // Trimming comes first, so "   " clears the custom name, while " Intro " is stored as "Intro".
    project.sources[*index].displayName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    m_holder.assignProject(std::move(project));
}

void EditingOperations::renameProject(const QString& name) {
    const QString trimmed = trimmedName(name);
    // Checked before the project is copied, so a blank name costs no copy and makes no assignment.
    if (trimmed.isEmpty())
        return;
    RecordingProject project = m_holder.project();
    project.name = trimmed;
    m_holder.assignProject(std::move(project));
}

}  // namespace rendivo

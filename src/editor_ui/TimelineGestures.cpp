/*
 * Turns timeline pointer gestures into editor-model calls. The drag in progress lives in
 * m_dragging and, for handle drags, the grab point lives in m_trimGrab. Each change method sets
 * m_dragging on its first call and reads it on later calls. Each end method clears it before the
 * final seek.
 */
#include "editor_ui/TimelineGestures.h"

#include "editor/EditorModel.h"
#include "model/LogCategories.h"
#include "platform/DetachedTask.h"

namespace rendivo {

void TimelineGestures::startSeek(EditorModel& editor, double time) {
    runDetached(editor.seek(time), log::playback(), "Timeline seek");
}

void TimelineGestures::trackDragChanged(const TimelineScale& scale, double startX, double x, Shift shift) {
    // Only the first update picks the mode; the shift state passed with later updates of the same
    // drag is ignored.
    if (!m_dragging) {
        if (shift == Shift::held) {
            m_dragging = DragTarget::selectRange(scale.time(startX));
        } else {
            m_dragging = DragTarget::playhead();
            // Playback pauses once, when the playhead drag begins, not on every update.
            m_editor.pause();
        }
    }
    if (m_dragging->kind == DragTarget::Kind::selectRange)
        m_editor.selectRange(m_dragging->anchor, scale.time(x));
    else
        m_editor.scrub(scale.time(x));
}

void TimelineGestures::trackDragEnded(const TimelineScale& scale, double x) {
    // The target is copied before the reset, so that a range selection also ends with no drag in
    // progress.
    const std::optional<DragTarget> target = m_dragging;
    m_dragging.reset();
    if (target && target->kind == DragTarget::Kind::selectRange)
        return;
    startSeek(m_editor, scale.time(x));
}

void TimelineGestures::trimDragChanged(const TimelineScale& scale, TrimHandle handle, double x) {
    const DragTarget target = handle == TrimHandle::start ? DragTarget::trimStart() : DragTarget::trimEnd();
    // A press on the other handle, or any drag still stored that is not this handle's drag, counts
    // as a new grab. That call records the grab and only scrubs, without moving the edge.
    if (m_dragging != target) {
        m_dragging = target;
        const TrimRange trim = m_editor.trimRange();
        // Example: a press at pointer time 12.3 on a start edge at 12.0 stores {12.3, 12.0}. A
        // later update at 13.3 sets the start to 13.0.
        m_trimGrab = {scale.time(x), handle == TrimHandle::start ? trim.start : trim.end};
        m_editor.scrub(m_trimGrab.edge);
        return;
    }
    // No move, no change: the difference is exactly 0 at the press point.
    const double time = m_trimGrab.edge + (scale.time(x) - m_trimGrab.pointerTime);
    if (handle == TrimHandle::start)
        m_editor.setTrimStart(time);
    else
        m_editor.setTrimEnd(time);
    m_editor.scrub(time);
}

void TimelineGestures::trimDragEnded(TrimHandle handle) {
    m_dragging.reset();
    // The edge is read back from the model rather than from the last pointer time, so the seek
    // lands where the model kept it.
    const TrimRange trim = m_editor.trimRange();
    startSeek(m_editor, handle == TrimHandle::start ? trim.start : trim.end);
}

void TimelineGestures::markerClicked(const TimelineLayout::Marker& marker) {
    if (!marker.takesClicks())
        return;
    if (marker.annotationID)
        m_editor.setSelectedAnnotationID(marker.annotationID);
    startSeek(m_editor, marker.seekTime);
}

}  // namespace rendivo

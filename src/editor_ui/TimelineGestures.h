#pragma once

// The pointer input of the editor timeline without a widget: band drags that
// scrub or select, trim handle drags and marker clicks, each ending in
// editor-model operations. The view owns one and feeds it locations in
// timeline coordinates; a press counts as the first update, so a plain
// click is a drag without movement. GUI thread.
//
// Every exact seek runs as its own task that nobody awaits (it logs its own
// failure); nothing cancels an earlier one, so seeks begin in the order the
// gestures asked for them.

#include "editor_ui/TimelineLayout.h"

#include <QUuid>

#include <optional>

namespace rendivo {

class EditorModel;

class TimelineGestures {
public:
    // What the drag in progress acts on.
    struct DragTarget {
        enum class Kind { selectRange, playhead, trimStart, trimEnd };
        Kind kind = Kind::playhead;
        double anchor = 0;  // selectRange only: the recording time where the drag began

        static DragTarget selectRange(double anchor) { return {Kind::selectRange, anchor}; }
        static DragTarget playhead() { return {Kind::playhead, 0}; }
        static DragTarget trimStart() { return {Kind::trimStart, 0}; }
        static DragTarget trimEnd() { return {Kind::trimEnd, 0}; }

        // The anchor only tells selections apart.
        bool operator==(const DragTarget& other) const {
            return kind == other.kind && (kind != Kind::selectRange || anchor == other.anchor);
        }
    };
    enum class Shift { up, held };
    enum class TrimHandle { start, end };

    explicit TimelineGestures(EditorModel& editor) : m_editor(editor) {}

    const std::optional<DragTarget>& dragging() const { return m_dragging; }

    // Every location of a band drag, `startX` being where it began. The first
    // update chooses the mode from `shift` for the whole drag: held selects
    // a range from the start, up pauses and moves the playhead.
    void trackDragChanged(const TimelineScale& scale, double startX, double x, Shift shift);
    // The exact seek after the scrubbing, unless the drag selected a range.
    void trackDragEnded(const TimelineScale& scale, double x);
    // Every location of a handle drag, the first being the press. The press
    // grabs the handle where it lies: the edge then moves by what the
    // pointer moved, so a click without a move leaves the trim as it was.
    // The editor model keeps the edge's limits; the scrub follows the grab
    // past them, so the preview shows the frame the edge was dragged to.
    void trimDragChanged(const TimelineScale& scale, TrimHandle handle, double x);
    // Seeks to the edge where the handle stopped, not to the pointer.
    void trimDragEnded(TrimHandle handle);
    // Seeks to the marker; an annotation item is selected first. The play
    // state stays as it is.
    void markerClicked(const TimelineLayout::Marker& marker);

    // Starts an exact seek of `editor` without awaiting it.
    static void startSeek(EditorModel& editor, double time);

private:
    // Where a handle was grabbed: the pointer's time and the edge's.
    struct TrimGrab {
        double pointerTime = 0;
        double edge = 0;
    };

    EditorModel& m_editor;
    std::optional<DragTarget> m_dragging;
    TrimGrab m_trimGrab;
};

}  // namespace rendivo

#pragma once

// The input of one audio lane without a widget: with the pointer, selecting
// the lane's track, scrubbing, Shift selections and adding, moving,
// resetting and deleting volume keyframes, each through an editor-model
// operation. The lane widget owns one and feeds it positions in lane
// coordinates; a press counts as the first change, so a click is a drag
// that never moved. The modifier keys are read at the press only.
//
// With the keyboard, the same keyframes: one of them is the selected one (the
// last pressed or added, or the one Tab stepped to, in time order), which the
// arrow keys move and Delete removes. The selection is view state; it holds
// only while the lane shows its automation and the keyframe exists. GUI
// thread.
//
// The exact seeks at the end of a scrub or a Shift-click are tasks that
// nobody awaits; the editor model holds the seek within the recording.

#include "editor_ui/AudioLaneLayout.h"

#include <QPointF>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace rendivo {

class EditorModel;

class AudioLaneGestures {
public:
    static constexpr double kHandleHitRadius = 8;
    static constexpr double kLineTolerance = 6;
    static constexpr double kDragDistance = 3;
    static constexpr std::int64_t kDoubleClickNs = 400'000'000;
    // What one press of an arrow key moves a keyframe by; ten times or six
    // times as much with Shift.
    static constexpr double kKeyTimeStep = 0.1;
    static constexpr double kKeyGainStep = 1;

    struct DragMode {
        enum class Kind { keyframe, deleteKeyframe, select, scrub };
        Kind kind = Kind::scrub;
        QUuid id;           // keyframe, deleteKeyframe
        double anchor = 0;  // select: the time where the selection began

        static DragMode keyframe(QUuid id) { return {Kind::keyframe, id, 0}; }
        static DragMode deleteKeyframe(QUuid id) { return {Kind::deleteKeyframe, id, 0}; }
        static DragMode select(double anchor) { return {Kind::select, {}, anchor}; }
        static DragMode scrub() { return {Kind::scrub, {}, 0}; }
        bool operator==(const DragMode&) const = default;
    };
    struct DragState {
        DragMode mode;
        QPointF start;
        bool moved = false;
    };
    struct LastClick {
        QUuid id;
        std::int64_t atNs = 0;  // on the editor model's time source
        bool operator==(const LastClick&) const = default;
    };
    // The keys held at the press.
    struct Keys {
        bool shift = false;
        bool alt = false;
    };
    // Where the lane lies: its geometry, whether it shows the automation, its
    // top in the lanes area and the timeline's side padding (the tooltip's
    // position is in the lanes area).
    struct Lane {
        AudioLaneGeometry geometry;
        bool showsAutomation = true;
        double laneY = 0;
        double sidePadding = 0;
    };
    using TooltipSink = std::function<void(const std::optional<LaneTooltip>&)>;

    AudioLaneGestures(EditorModel& editor, AudioTrack track, TooltipSink tooltip)
        : m_editor(editor), m_track(track), m_tooltip(std::move(tooltip)) {}

    const std::optional<DragState>& drag() const { return m_drag; }
    const std::optional<LastClick>& lastClick() const { return m_lastClick; }
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering) { m_hovering = hovering; }

    // Chooses the drag's mode at `point` with `keys`.
    void pressBegan(const Lane& lane, QPointF point, Keys keys);
    // Every pointer position of the drag; the first one runs pressBegan.
    void dragChanged(const Lane& lane, QPointF point, Keys keys);
    // The release: ends the drag and clears the tooltip, whatever the mode.
    void dragEnded(const Lane& lane, QPointF point);

    // The selected keyframe, while `lane` shows it.
    std::optional<AudioGainKeyframe> selectedKeyframe(const Lane& lane) const;
    // Tab within the lane, whose stops are no selection, then each keyframe
    // in time order: steps to the next stop (the previous one when not
    // `forward`); false when the step leaves the lane (past the last
    // keyframe, or back from no selection), with no selection left.
    bool stepKeyframeSelection(const Lane& lane, bool forward);
    // Selects the latest keyframe, if any (Shift+Tab into the lane).
    void selectLastKeyframe(const Lane& lane);
    void clearKeyframeSelection() { m_selected.reset(); }
    // Moves the selected keyframe by `seconds` and `decibels` (the editor
    // model keeps it within the recording and the gain range); false without one.
    bool moveSelectedKeyframe(const Lane& lane, double seconds, double decibels);
    // Deletes the selected keyframe and selects the one after it in time, or
    // else the one before; false without one.
    bool deleteSelectedKeyframe(const Lane& lane);

private:
    const std::vector<AudioGainKeyframe>& keyframes() const;
    void setTooltip(const std::optional<LaneTooltip>& tooltip) {
        if (m_tooltip)
            m_tooltip(tooltip);
    }

    EditorModel& m_editor;
    AudioTrack m_track;
    TooltipSink m_tooltip;
    std::optional<DragState> m_drag;
    std::optional<LastClick> m_lastClick;
    bool m_hovering = false;
    std::optional<QUuid> m_selected;
    // The press that made a double click keeps the reset keyframe at 0 dB
    // until the pointer has really moved.
    bool m_holdUntilMoved = false;
};

}  // namespace rendivo

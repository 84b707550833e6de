/*
 * Turns pointer presses, drags and releases on one audio lane, and keyboard steps over its
 * keyframes, into editor-model calls that scrub, seek, select ranges and add, move, reset or
 * delete the track's volume keyframes. A press chooses a DragMode once; dragChanged applies it at
 * each position and dragEnded finishes it, with m_drag holding the mode, the start point and
 * whether the pointer has gone past kDragDistance. keyframes() rereads the project on every call,
 * so each step sees the edits the previous one made. m_selected, m_lastClick and m_holdUntilMoved
 * carry state from one press to the next and between the pointer and keyboard paths.
 */
#include "editor_ui/AudioLaneGestures.h"

#include "editor/EditorModel.h"
#include "editor_ui/TimelineGestures.h"
#include "model/GainText.h"
#include "model/TimeText.h"
#include "platform/TimeSource.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// Sorts a copy, leaving the project's list in its stored order. The stable sort keeps keyframes at
// equal times in that order.
std::vector<AudioGainKeyframe> inTimeOrder(std::vector<AudioGainKeyframe> keyframes) {
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const AudioGainKeyframe& a, const AudioGainKeyframe& b) { return a.time < b.time; });
    return keyframes;
}

}  // namespace

const std::vector<AudioGainKeyframe>& AudioLaneGestures::keyframes() const {
    return m_editor.project().edit.audio.track(m_track).keyframes;
}

// Modes are tried in order: Shift selects; a lane without automation scrubs; a handle within
// kHandleHitRadius is dragged or, with Alt, deleted; a press near the line inside the recording
// adds a keyframe and drags it; anything else scrubs.
void AudioLaneGestures::pressBegan(const Lane& lane, QPointF point, Keys keys) {
    const AudioLaneGeometry& g = lane.geometry;
    const double t0 = g.time(point.x());
    m_editor.setSelectedAudioTrack(m_track);
    m_holdUntilMoved = false;

    // Scrubbing pauses playback first.
    const auto scrub = [this] {
        m_editor.pause();
        return DragMode::scrub();
    };
    const auto choose = [&]() -> DragMode {
        if (keys.shift)
            return DragMode::select(t0);
        if (!lane.showsAutomation)
            return scrub();

        // One pass in keyframe order: a later keyframe wins only when strictly nearer.
        const AudioGainKeyframe* nearest = nullptr;
        double nearestDistance = 0;
        for (const AudioGainKeyframe& keyframe : keyframes()) {
            const QPointF centre = g.handleCentre(keyframe.time, keyframe.gainDB);
            const double distance = std::hypot(centre.x() - point.x(), centre.y() - point.y());
            if (!nearest || distance < nearestDistance) {
                nearest = &keyframe;
                nearestDistance = distance;
            }
        }
        if (nearest && nearestDistance <= kHandleHitRadius) {
            const QUuid id = nearest->id;
            // Alt only marks the keyframe here; dragEnded deletes it, and only when the pointer
            // did not move.
            if (keys.alt)
                return DragMode::deleteKeyframe(id);
            const std::int64_t now = m_editor.timeSource().nowNs();
            // A second press on the same keyframe within 400 ms on the editor's clock resets its
            // gain to 0 dB and keeps its time. Clearing m_lastClick makes a third press start a
            // new pair, and m_holdUntilMoved stops the drag from overwriting the 0 dB with the
            // pointer's gain right away.
            if (m_lastClick && m_lastClick->id == id && now - m_lastClick->atNs < kDoubleClickNs) {
                m_editor.updateKeyframe(id, m_track, std::nullopt, 0.0);
                m_lastClick.reset();
                m_holdUntilMoved = true;
            } else {
                m_lastClick = LastClick{id, now};
            }
            return DragMode::keyframe(id);
        }

        // The line is hit-tested against the envelope as it is before the press. The new
        // keyframe's id becomes the drag target, so the same press goes on to drag it.
        const double lineGain = AudioEnvelope::fromKeyframes(keyframes()).gainAt(t0);
        if (std::abs(point.y() - g.gainY(lineGain)) <= kLineTolerance && t0 >= 0 && t0 <= g.duration)
            return DragMode::keyframe(m_editor.addKeyframe(m_track, t0).id);
        return scrub();
    };
    // The selection follows a keyframe press; any other mode clears it.
    m_drag = DragState{choose(), point, false};
    if (m_drag->mode.kind == DragMode::Kind::keyframe)
        m_selected = m_drag->mode.id;
    else
        m_selected.reset();
}

void AudioLaneGestures::dragChanged(const Lane& lane, QPointF point, Keys keys) {
    // A drag whose press was never reported starts here, at its first position.
    if (!m_drag)
        pressBegan(lane, point, keys);
    DragState& drag = *m_drag;
    // Once set, moved stays true, even if the pointer returns to the start.
    if (std::hypot(point.x() - drag.start.x(), point.y() - drag.start.y()) > kDragDistance)
        drag.moved = true;
    const AudioLaneGeometry& g = lane.geometry;
    const double t = g.time(point.x());
    switch (drag.mode.kind) {
    case DragMode::Kind::keyframe: {
        if (m_holdUntilMoved && !drag.moved)
            return;
        const double gain = AudioLaneGeometry::gainDB(point.y(), g.height());
        m_editor.updateKeyframe(drag.mode.id, m_track, t, gain);
        // Only the tooltip's time is clamped to the recording; the editor model receives the
        // unclamped t.
        setTooltip(LaneTooltip{point.x() + lane.sidePadding, point.y() + lane.laneY,
                               formatGainDB(1, gain) + QLatin1Char('\n') +
                                   formatTimeTenths(std::clamp(t, 0.0, g.duration))});
        break;
    }
    case DragMode::Kind::select:
        // A Shift press that has not moved yet scrubs instead of selecting.
        if (drag.moved)
            m_editor.selectRange(drag.mode.anchor, t);
        else
            m_editor.scrub(t);
        break;
    case DragMode::Kind::scrub:
        m_editor.scrub(t);
        break;
    case DragMode::Kind::deleteKeyframe:
        break;
    }
}

// Keyframe drags have already been applied while moving, so their release does nothing more. A
// delete press that moved is dropped, and an unmoved Shift-click or any scrub ends with an exact
// seek.
void AudioLaneGestures::dragEnded(const Lane& lane, QPointF point) {
    const double t = lane.geometry.time(point.x());
    if (m_drag) {
        const DragState drag = *m_drag;
        switch (drag.mode.kind) {
        case DragMode::Kind::deleteKeyframe:
            if (!drag.moved)
                m_editor.deleteKeyframe(drag.mode.id, m_track);
            break;
        case DragMode::Kind::select:
            if (drag.moved)
                m_editor.selectRange(drag.mode.anchor, t);
            else
                TimelineGestures::startSeek(m_editor, t);
            break;
        case DragMode::Kind::scrub:
            TimelineGestures::startSeek(m_editor, t);
            break;
        case DragMode::Kind::keyframe:
            break;
        }
    }
    // Cleared even when no drag was in progress.
    m_drag.reset();
    m_holdUntilMoved = false;
    setTooltip(std::nullopt);
}

// Searched by id on every call, so a keyframe deleted elsewhere yields none while m_selected still
// holds its id.
std::optional<AudioGainKeyframe> AudioLaneGestures::selectedKeyframe(const Lane& lane) const {
    if (!m_selected || !lane.showsAutomation)
        return std::nullopt;
    for (const AudioGainKeyframe& keyframe : keyframes())
        if (keyframe.id == *m_selected)
            return keyframe;
    return std::nullopt;
}

bool AudioLaneGestures::stepKeyframeSelection(const Lane& lane, bool forward) {
    const std::optional<AudioGainKeyframe> current = selectedKeyframe(lane);
    // Cleared first, so every false return leaves no selection.
    m_selected.reset();
    const std::vector<AudioGainKeyframe> all = inTimeOrder(keyframes());
    if (!lane.showsAutomation || all.empty())
        return false;
    if (!current) {
        if (!forward)
            return false;
        m_selected = all.front().id;
        return true;
    }
    const auto at =
        std::find_if(all.begin(), all.end(), [&](const AudioGainKeyframe& k) { return k.id == current->id; });
    if (forward) {
        if (at + 1 == all.end())
            return false;
        m_selected = (at + 1)->id;
    } else if (at != all.begin()) {
        m_selected = (at - 1)->id;
    }
    return true;
}

void AudioLaneGestures::selectLastKeyframe(const Lane& lane) {
    const std::vector<AudioGainKeyframe> all = inTimeOrder(keyframes());
    if (lane.showsAutomation && !all.empty())
        m_selected = all.back().id;
    else
        m_selected.reset();
}

bool AudioLaneGestures::moveSelectedKeyframe(const Lane& lane, double seconds, double decibels) {
    const std::optional<AudioGainKeyframe> keyframe = selectedKeyframe(lane);
    if (!keyframe)
        return false;
    m_editor.setSelectedAudioTrack(m_track);
    // The editor model keeps the result inside the recording and the gain range.
    m_editor.updateKeyframe(keyframe->id, m_track, keyframe->time + seconds, keyframe->gainDB + decibels);
    return true;
}

bool AudioLaneGestures::deleteSelectedKeyframe(const Lane& lane) {
    const std::optional<AudioGainKeyframe> keyframe = selectedKeyframe(lane);
    if (!keyframe)
        return false;
    // The neighbour to select next, read before the list changes.
    std::optional<QUuid> next;
    const std::vector<AudioGainKeyframe> all = inTimeOrder(keyframes());
    const auto at =
        std::find_if(all.begin(), all.end(), [&](const AudioGainKeyframe& k) { return k.id == keyframe->id; });
    // The later neighbour is preferred; a lone keyframe leaves no selection.
    if (at + 1 != all.end())
        next = (at + 1)->id;
    else if (at != all.begin())
        next = (at - 1)->id;
    m_editor.setSelectedAudioTrack(m_track);
    m_editor.deleteKeyframe(keyframe->id, m_track);
    m_selected = next;
    return true;
}

}  // namespace rendivo

#include "render/RenderPlan.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// The last element with `t` at or before `time` in a list kept in time
// order, or null; the same as walking from the start to the first later one.
template <typename Event>
const Event* lastAtOrBefore(const std::vector<Event>& events, double time) {
    const auto later = std::upper_bound(events.begin(), events.end(), time,
                                        [](double t, const Event& event) { return t < event.t; });
    return later == events.begin() ? nullptr : &*(later - 1);
}

// Cut down to an even number, at least 2.
double evenSide(double pixels) {
    return std::max(2.0, 2 * std::floor(pixels / 2));
}

}  // namespace

std::optional<WhiteboardFrameSample> RenderPlan::whiteboardFrame(double time) const {
    if (!whiteboard.enabled || !whiteboardTrackID)
        return std::nullopt;
    if (!events.toggleState(ToggleEvent::Kind::whiteboard, time, false))
        return std::nullopt;
    if (const WhiteboardFrameSample* sample = lastAtOrBefore(events.whiteboardFrames, time))
        return *sample;
    return std::nullopt;
}

std::vector<LiveAnnotationItem> RenderPlan::annotationsAt(double time) const {
    if (!annotationSettings.enabled || !annotations || annotations->items.empty())
        return {};
    std::optional<QUuid> sourceID;
    if (const std::optional<CaptureSourceChange> active = CaptureSourceChange::active(sources, time))
        sourceID = active->id;
    return annotations->visibleItems(time, sourceID);
}

bool RenderPlan::cursorHighlightOn(double time) const {
    if (!cursor.highlightEnabled)
        return false;
    return events.toggleState(ToggleEvent::Kind::cursorHighlight, time, cursorHighlightInitiallyOn);
}

double RenderPlan::sceneTransitionWeight(double time) const {
    double weight = 0;
    for (const SceneChangeEvent& change : events.sceneChanges) {
        if (!(change.transitionDuration > 0))
            continue;
        const double half = change.transitionDuration / 2;
        if (time < change.t - half)
            break;
        const double distance = std::abs(time - change.t);
        if (distance < half)
            weight = std::max(weight, 1 - distance / half);
    }
    return weight;
}

std::optional<CaptionSegment> RenderPlan::caption(double time) const {
    if (!renderCaptions)
        return std::nullopt;
    for (const CaptionSegment& segment : captions) {
        if (segment.start <= time && time < segment.end)
            return segment;
    }
    return std::nullopt;
}

std::optional<KeyEvent> RenderPlan::keyEvent(double time) const {
    if (!keyboard.enabled)
        return std::nullopt;
    // Every badge lasts equally long, so the newest press at or before `time`
    // is the only one that can still show.
    const KeyEvent* newest = lastAtOrBefore(events.keyEvents, time);
    if (!newest || !(time < newest->t + keyboard.displayDuration))
        return std::nullopt;
    return *newest;
}

QSizeF outputSize(ExportResolution resolution, const CaptureSourceInfo& source) {
    const double width = source.pixelWidth;
    const double height = source.pixelHeight;
    if (resolution == ExportResolution::p1080) {
        if (height <= 0)
            return QSizeF(1920, 1080);
        if (height > 1080)
            return QSizeF(evenSide(std::round(width * 1080 / height)), 1080);
    }
    return QSizeF(evenSide(width), evenSide(height));
}

}  // namespace rendivo

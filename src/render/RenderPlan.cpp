#include "render/RenderPlan.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

std::optional<WhiteboardFrameSample> RenderPlan::whiteboardFrame(double time) const {
    if (!whiteboard.enabled || !whiteboardTrackID)
        return std::nullopt;
    if (!events.toggleState(ToggleEvent::Kind::whiteboard, time, false))
        return std::nullopt;
    // The samples are in time order, so the last one at or before `time` is
    // the one just before the first later sample.
    const auto& frames = events.whiteboardFrames;
    const auto later = std::upper_bound(frames.begin(), frames.end(), time,
                                        [](double t, const WhiteboardFrameSample& sample) { return t < sample.t; });
    if (later == frames.begin())
        return std::nullopt;
    return *(later - 1);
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
    // is the only one that can still show (the presses are in time order).
    const auto& presses = events.keyEvents;
    const auto later = std::upper_bound(presses.begin(), presses.end(), time,
                                        [](double t, const KeyEvent& press) { return t < press.t; });
    if (later == presses.begin())
        return std::nullopt;
    const KeyEvent& newest = *(later - 1);
    if (!(time < newest.t + keyboard.displayDuration))
        return std::nullopt;
    return newest;
}

namespace {

// Cut down to an even number, at least 2.
double evenSide(double pixels) {
    return std::max(2.0, 2 * std::floor(pixels / 2));
}

}  // namespace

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

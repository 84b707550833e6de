/*
 * Turns clicks and zoom markers into a ZoomTimeline in three stages. focuses collects and sorts
 * the moments, and segments groups those close in time into one zoom. keyframes lays out each
 * group as a zoom in, optional moves and a zoom out. timeline runs the stages in that order, using
 * only its arguments.
 */
#include "render/ZoomEngine.h"

#include <algorithm>
#include <cmath>

namespace rendivo::ZoomEngine {

namespace {

// A move is made only when the framing changes by more than these.
constexpr double kMoveDistance = 0.06;
constexpr double kMoveScale = 0.05;

double unitCoordinate(double value) {
    // NaN becomes 0 and other values are clamped, so a marker off the canvas is pulled to its
    // edge, unlike a click, which focuses drops.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

bool inside(double value, double low, double high) {
    return value >= low && value <= high;
}

// Keeps the zoomed window inside the picture; a scale of 1 or less centres it.
NormalizedPoint clampedCenter(const Focus& focus) {
    // Half the width of the zoomed window: at scale 2 it is 0.25, so the centre is held within
    // [0.25, 0.75]; at 1 or below both bounds are 0.5.
    const double half = 0.5 / std::max(focus.scale, 1.0);
    return NormalizedPoint{std::clamp(focus.center.x, half, 1 - half), std::clamp(focus.center.y, half, 1 - half)};
}

}  // namespace

double transitionDuration(const ZoomSettings& settings) {
    return std::max(settings.transitionDuration, 0.1);
}

std::vector<Focus> focuses(const std::vector<ClickEvent>& clicks, const std::vector<ZoomMarker>& markers,
                           const ZoomSettings& settings, double duration) {
    std::vector<Focus> result;
    for (const ZoomMarker& marker : markers) {
        if (!inside(marker.time, 0, duration))
            continue;
        result.push_back(Focus{marker.time,
                               NormalizedPoint{unitCoordinate(marker.center.x), unitCoordinate(marker.center.y)},
                               marker.scale.value_or(settings.strength),
                               marker.holdDuration.value_or(settings.manualHoldDuration), true});
    }
    if (settings.autoZoomEnabled) {
        for (const ClickEvent& click : clicks) {
            if (!inside(click.t, 0, duration) || !inside(click.x, 0, 1) || !inside(click.y, 0, 1))
                continue;
            result.push_back(
                Focus{click.t, NormalizedPoint{click.x, click.y}, settings.strength, settings.holdDuration, false});
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const Focus& l, const Focus& r) { return l.time < r.time; });
    return result;
}

std::vector<Segment> segments(const std::vector<Focus>& focuses, const ZoomSettings& settings) {
    // For example, with a transition of 0.5 and a minimum gap of 1, a focus at 3 holding 1.5 takes
    // in any focus up to 6.
    const double gap = transitionDuration(settings) + settings.minimumGap;
    std::vector<Segment> result;
    for (const Focus& focus : focuses) {
        if (!result.empty()) {
            Segment& newest = result.back();
            Focus& last = newest.focuses.back();
            if (last.time + last.hold + gap >= focus.time) {
                // A click in a manual segment is never added, so it cannot move the framing: with
                // a marker at 2 holding 3 and a click at 4 holding 2, the hold becomes 4.
                if (newest.isManual && !focus.isManual) {
                    // The author's framing wins; the click only keeps it longer.
                    if (focus.time + focus.hold > last.time + last.hold)
                        last.hold = focus.time + focus.hold - last.time;
                } else {
                    // A marker joining a click segment makes the whole segment manual, so later
                    // clicks in it only lengthen holds.
                    newest.focuses.push_back(focus);
                    newest.isManual = newest.isManual || focus.isManual;
                }
                continue;
            }
        }
        result.push_back(Segment{{focus}, focus.isManual});
    }
    return result;
}

ZoomTimeline keyframes(const std::vector<Segment>& segments, const ZoomSettings& settings, double duration) {
    const double transition = transitionDuration(settings);
    ZoomTimeline timeline;
    for (const Segment& segment : segments) {
        if (segment.focuses.empty())
            continue;
        const Focus& first = segment.focuses.front();
        NormalizedPoint center = clampedCenter(first);
        double scale = first.scale;

        // The zoom in starts 0.35 transitions before the first focus, but not before 0: with a
        // transition of 1, a focus at 2 zooms in from 1.65 to 2.65.
        const double inStart = std::max(first.time - 0.35 * transition, 0.0);
        const double inEnd = inStart + transition;
        timeline.appendKeyframe(inStart, center, 1.0);
        timeline.appendKeyframe(inEnd, center, scale);

        for (size_t i = 1; i < segment.focuses.size(); ++i) {
            const Focus& focus = segment.focuses[i];
            const NormalizedPoint next = clampedCenter(focus);
            const double distance = std::hypot(next.x - center.x, next.y - center.y);
            // A skipped focus leaves center and scale alone, so the next one is measured against
            // the framing last moved to.
            if (!(distance > kMoveDistance || std::abs(focus.scale - scale) > kMoveScale))
                continue;
            // A move starts 0.2 transitions before its focus, but not before the zoom in ends, and
            // takes 0.9 transitions.
            const double moveStart = std::max(focus.time - 0.2 * transition, inEnd);
            timeline.appendKeyframe(moveStart, center, scale);
            timeline.appendKeyframe(moveStart + 0.9 * transition, next, focus.scale);
            center = next;
            scale = focus.scale;
        }

        const Focus& last = segment.focuses.back();
        // The zoom out waits at least 0.4 s after the zoom in and until the last hold ends, but
        // starts no later than the output's end, which it may then overrun by one transition.
        const double outStart = std::min(std::max(inEnd + 0.4, last.time + last.hold), duration);
        const double outEnd = std::min(outStart + transition, duration + transition);
        timeline.appendKeyframe(outStart, center, scale);
        timeline.appendKeyframe(outEnd, center, 1.0);
        timeline.appendSegment(ZoomSegment{inStart, outEnd, segment.isManual});
    }
    return timeline;
}

ZoomTimeline timeline(const std::vector<ClickEvent>& clicks, const std::vector<ZoomMarker>& markers,
                      const ZoomSettings& settings, double duration) {
    const std::vector<Focus> found = focuses(clicks, markers, settings, duration);
    if (found.empty() || !(duration > 0))
        return ZoomTimeline::empty();
    return keyframes(segments(found, settings), settings, duration);
}

}  // namespace rendivo::ZoomEngine

#pragma once

// Plans the zoom of an edited video from the author's zoom markers and, with
// auto zoom on, the recorded clicks. Pure functions: they run on whichever
// thread builds the video composition and keep nothing between calls.
//
// Every time is output time (after cuts) and every position is in the screen
// canvas; the caller maps clicks and markers there first.

#include "model/ClickEvent.h"
#include "model/NormalizedPoint.h"
#include "model/ZoomMarker.h"
#include "model/ZoomSettings.h"
#include "render/ZoomTimeline.h"

#include <vector>

namespace rendivo::ZoomEngine {

// A moment worth looking at closely.
struct Focus {
    double time = 0;
    NormalizedPoint center;
    double scale = 1;
    double hold = 0;  // seconds the framing stays after `time`
    bool isManual = false;  // from a zoom marker rather than a click

    bool operator==(const Focus&) const = default;
};

// Focuses close enough in time to share one zoom.
struct Segment {
    std::vector<Focus> focuses;  // in time order
    bool isManual = false;

    bool operator==(const Segment&) const = default;
};

// Seconds of one zoom move: the settings' transition, at least 0.1 s.
double transitionDuration(const ZoomSettings& settings);

// Markers inside [0, duration], then (with auto zoom on) the clicks inside
// [0, duration] and the canvas, sorted by time; equal times keep markers
// first and input order.
std::vector<Focus> focuses(const std::vector<ClickEvent>& clicks, const std::vector<ZoomMarker>& markers,
                           const ZoomSettings& settings, double duration);

// Groups sorted focuses: a focus joins the newest segment when it comes no
// later than the transition plus the minimum gap after that segment's last
// hold ends. A click joining a manual segment only lengthens its last hold.
std::vector<Segment> segments(const std::vector<Focus>& focuses, const ZoomSettings& settings);

// The keyframes and zoom segments of the grouped focuses.
ZoomTimeline keyframes(const std::vector<Segment>& segments, const ZoomSettings& settings, double duration);

// The three steps in order; `ZoomTimeline::empty()` when nothing focuses or
// the output has no length.
ZoomTimeline timeline(const std::vector<ClickEvent>& clicks, const std::vector<ZoomMarker>& markers,
                      const ZoomSettings& settings, double duration);

}  // namespace rendivo::ZoomEngine

#pragma once

// The input-event sidecar of a take ("events.json"): what the mouse, the
// keyboard, the presenter's pointer and the take's switches did, on the
// take's media clock. Event capture builds it on the main thread and writes
// copies; the editor and the frame renderer query a copy of their own for
// every frame. A plain value: queries only read and need no lock.
//
// Invariant: every list is in ascending `t`. Capture appends in that order
// and reading a file sorts each list (stable), so a hand-edited or damaged
// file still gives right answers to the binary-searched position queries.

#include "model/ClickEvent.h"
#include "model/CueEvent.h"
#include "model/KeyEvent.h"
#include "model/MouseSample.h"
#include "model/NormalizedPoint.h"
#include "model/PointerSample.h"
#include "model/SceneChangeEvent.h"
#include "model/ToggleEvent.h"
#include "model/WebcamLayoutSample.h"
#include "model/WhiteboardFrameSample.h"

#include <QJsonValue>

#include <optional>
#include <vector>

namespace rendivo {

namespace json {
class StreamedValue;
}

struct RecordingEvents {
    std::vector<MouseSample> mouseSamples;
    std::vector<ClickEvent> clicks;
    std::vector<KeyEvent> keyEvents;
    std::vector<ToggleEvent> toggles;
    std::vector<WhiteboardFrameSample> whiteboardFrames;
    std::vector<CueEvent> cueEvents;
    bool keyboardCaptureEnabled = false;
    std::vector<PointerSample> pointerSamples;
    std::vector<SceneChangeEvent> sceneChanges;
    std::vector<WebcamLayoutSample> webcamLayouts;

    bool operator==(const RecordingEvents&) const = default;

    // Where the mouse was at `time`: held at the first sample before it and
    // at the last after it, held where it was across a gap over 0.25 s, and
    // interpolated otherwise. None without samples.
    std::optional<NormalizedPoint> mousePosition(double time) const;

    // The clicks whose ripple runs at `time`: click.t <= time < click.t + rippleDuration.
    std::vector<ClickEvent> clicksActiveAt(double time, double rippleDuration) const;

    // Where the presenter's pointer was at `time`; none before the first
    // sample, while a hide is in effect, and 0.6 s after the last sample.
    // Interpolated only across gaps under 0.3 s towards a visible sample.
    std::optional<NormalizedPoint> pointerPosition(double time) const;

    // The visible pointer positions in (time − length, time] after the last
    // hide in that window, oldest first.
    std::vector<NormalizedPoint> pointerTrail(double time, double length) const;

    // The state set by the latest toggle of `kind` at or before `time`, or
    // `initial` when there is none.
    bool toggleState(ToggleEvent::Kind kind, double time, bool initial) const;

    // Never fails for a JSON object: every list is lossy, a bad
    // "keyboardCaptureEnabled" reads false; each list is then sorted by time.
    static RecordingEvents fromJson(const QJsonValue& value);
    // The same rules over a document read in place, for long files.
    static RecordingEvents fromJson(const json::StreamedValue& value);
    // Writes all ten keys, every list in full.
    QJsonValue toJson() const;
};

}  // namespace rendivo

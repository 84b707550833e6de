/*
 * Holds the input streams recorded during a take and answers time queries on them. Decoding reads
 * each list with json::decodeLossyList and then sorts it by time. mousePosition and
 * pointerPosition rely on that order to binary-search, and toggleState relies on it to stop at the
 * first later event. One template decoder serves both the Qt JSON tree and the streamed reader.
 * Interpolation happens only between samples close enough in time; across longer gaps the earlier
 * position holds.
 */
#include "model/RecordingEvents.h"

#include "model/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rendivo {

namespace {

// A strict weak order even for NaN times (they sort last), so sorting a
// damaged list can never break the algorithm.
double sortKey(double t) { return std::isnan(t) ? std::numeric_limits<double>::infinity() : t; }

// The is_sorted check costs one pass. Among equal times, stable_sort keeps the recorded order,
// which matters for pairs such as a hide and a show at the same instant.
template <class T>
void sortByTime(std::vector<T>& list) {
    // Recorded lists are in order already; a stable sort would take a buffer
    // of half the list beside the file's text for nothing.
    const auto before = [](const T& a, const T& b) { return sortKey(a.t) < sortKey(b.t); };
    if (!std::is_sorted(list.begin(), list.end(), before))
        std::stable_sort(list.begin(), list.end(), before);
}

// A fraction of 0 gives a and 1 gives b. Nothing clamps the fraction.
NormalizedPoint lerp(double ax, double ay, double bx, double by, double fraction) {
    return {ax + fraction * (bx - ax), ay + fraction * (by - ay)};
}

}  // namespace

// lower_bound finds the first sample at or after time. Before the first sample the first position
// holds, and after the last sample the last position holds. Between samples a and b at 1.0 and
// 1.1, time 1.05 gives fraction 0.5, halfway between them.
std::optional<NormalizedPoint> RecordingEvents::mousePosition(double time) const {
    if (mouseSamples.empty())
        return std::nullopt;
    const auto it = std::lower_bound(mouseSamples.begin(), mouseSamples.end(), time,
                                     [](const MouseSample& s, double t) { return s.t < t; });
    if (it == mouseSamples.begin())
        return NormalizedPoint{it->x, it->y};
    if (it == mouseSamples.end())
        return NormalizedPoint{mouseSamples.back().x, mouseSamples.back().y};
    const MouseSample& a = *(it - 1);
    const MouseSample& b = *it;
    const double gap = b.t - a.t;
    // Samples closer than 0.1 ms count as one instant, which avoids dividing by a near-zero gap.
    if (gap <= 0.0001)
        return NormalizedPoint{b.x, b.y};
    // A gap over 0.25 s is taken as no movement, so the cursor stays at a instead of sliding
    // across the gap.
    if (gap > 0.25)
        return NormalizedPoint{a.x, a.y};
    return lerp(a.x, a.y, b.x, b.y, (time - a.t) / gap);
}

// Scans every click, so the cost grows with the list. Each click is active on the half-open window
// [t, t + rippleDuration): a click at 2.0 with a ripple of 0.5 shows from 2.0 up to, but not at,
// 2.5. Matches come back as copies in list order.
std::vector<ClickEvent> RecordingEvents::clicksActiveAt(double time, double rippleDuration) const {
    std::vector<ClickEvent> out;
    for (const ClickEvent& click : clicks)
        if (click.t <= time && time < click.t + rippleDuration)
            out.push_back(click);
    return out;
}

std::optional<NormalizedPoint> RecordingEvents::pointerPosition(double time) const {
    if (pointerSamples.empty())
        return std::nullopt;
    // upper_bound finds the first sample after time, so a is the last sample at or before time. No
    // such sample, or a hidden one, means no pointer.
    const auto after = std::upper_bound(pointerSamples.begin(), pointerSamples.end(), time,
                                        [](double t, const PointerSample& s) { return t < s.t; });
    if (after == pointerSamples.begin())
        return std::nullopt;
    const PointerSample& a = *(after - 1);
    if (!a.visible)
        return std::nullopt;
    // Past the last sample the pointer lingers for 0.6 s: a last sample at 10.0 shows until just
    // before 10.6.
    if (after == pointerSamples.end()) {
        if (time - a.t < 0.6)
            return NormalizedPoint{a.x, a.y};
        return std::nullopt;
    }
    const PointerSample& b = *after;
    // When the next sample hides the pointer, it stays at a until the hide instead of sliding
    // toward the hidden position.
    if (!b.visible)
        return NormalizedPoint{a.x, a.y};
    const double gap = b.t - a.t;
    // Unlike the mouse, where a gap of exactly 0.25 s still interpolates, a pointer gap of 0.3 s
    // or more holds a.
    if (gap <= 0.0001 || gap >= 0.3)
        return NormalizedPoint{a.x, a.y};
    return lerp(a.x, a.y, b.x, b.y, (time - a.t) / gap);
}

// Collects visible samples in the window (time − length, time], oldest first. A hidden sample in
// the window clears what came before it, so the trail never joins strokes across a hide. The scan
// covers every sample.
std::vector<NormalizedPoint> RecordingEvents::pointerTrail(double time, double length) const {
    std::vector<NormalizedPoint> trail;
    for (const PointerSample& s : pointerSamples) {
        if (!(time - length < s.t && s.t <= time))
            continue;
        if (s.visible)
            trail.push_back({s.x, s.y});
        else
            trail.clear();
    }
    return trail;
}

// Replays toggles of the given kind up to time; a toggle at exactly time counts. The early break
// relies on the list being sorted. With no matching toggle, initial comes back.
bool RecordingEvents::toggleState(ToggleEvent::Kind kind, double time, bool initial) const {
    bool state = initial;
    for (const ToggleEvent& toggle : toggles) {
        if (toggle.kind != kind)
            continue;
        if (toggle.t > time)
            break;
        state = toggle.enabled;
    }
    return state;
}

namespace {

// Shared by the Qt-tree and the streamed decoders.
template <class Object>
RecordingEvents decodeRecordingEvents(const Object& o) {
    RecordingEvents e;
    e.mouseSamples = json::decodeLossyList<MouseSample>(o, QStringLiteral("mouseSamples"));
    e.clicks = json::decodeLossyList<ClickEvent>(o, QStringLiteral("clicks"));
    e.keyEvents = json::decodeLossyList<KeyEvent>(o, QStringLiteral("keyEvents"));
    e.toggles = json::decodeLossyList<ToggleEvent>(o, QStringLiteral("toggles"));
    e.whiteboardFrames = json::decodeLossyList<WhiteboardFrameSample>(o, QStringLiteral("whiteboardFrames"));
    e.cueEvents = json::decodeLossyList<CueEvent>(o, QStringLiteral("cueEvents"));
    // A missing "keyboardCaptureEnabled" reads as false.
    e.keyboardCaptureEnabled = json::decode<bool>(o, QStringLiteral("keyboardCaptureEnabled"), false);
    e.pointerSamples = json::decodeLossyList<PointerSample>(o, QStringLiteral("pointerSamples"));
    e.sceneChanges = json::decodeLossyList<SceneChangeEvent>(o, QStringLiteral("sceneChanges"));
    e.webcamLayouts = json::decodeLossyList<WebcamLayoutSample>(o, QStringLiteral("webcamLayouts"));

    // Sorting happens after every list is read. The binary searches and the early break in
    // toggleState depend on it.
    sortByTime(e.mouseSamples);
    sortByTime(e.clicks);
    sortByTime(e.keyEvents);
    sortByTime(e.toggles);
    sortByTime(e.whiteboardFrames);
    sortByTime(e.cueEvents);
    sortByTime(e.pointerSamples);
    sortByTime(e.sceneChanges);
    sortByTime(e.webcamLayouts);
    return e;
}

}  // namespace

RecordingEvents RecordingEvents::fromJson(const QJsonValue& value) {
    return decodeRecordingEvents(json::requireObject(value, "RecordingEvents"));
}

// The streamed form is wrapped as a StreamedObject and goes through the same decoder, so both
// paths give the same result.
RecordingEvents RecordingEvents::fromJson(const json::StreamedValue& value) {
    return decodeRecordingEvents(json::StreamedObject(value, "RecordingEvents"));
}

// Writes all ten keys, with each list in its sorted order.
QJsonValue RecordingEvents::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("mouseSamples"), mouseSamples);
    json::put(o, QStringLiteral("clicks"), clicks);
    json::put(o, QStringLiteral("keyEvents"), keyEvents);
    json::put(o, QStringLiteral("toggles"), toggles);
    json::put(o, QStringLiteral("whiteboardFrames"), whiteboardFrames);
    json::put(o, QStringLiteral("cueEvents"), cueEvents);
    json::put(o, QStringLiteral("keyboardCaptureEnabled"), keyboardCaptureEnabled);
    json::put(o, QStringLiteral("pointerSamples"), pointerSamples);
    json::put(o, QStringLiteral("sceneChanges"), sceneChanges);
    json::put(o, QStringLiteral("webcamLayouts"), webcamLayouts);
    return o;
}

}  // namespace rendivo

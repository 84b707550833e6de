/*
 * Repairs records read from disk in place and returns them, replacing bad values with defaults,
 * clamping them into range, or dropping whole list elements whose times are unusable. The
 * RecordingProject overload fixes its top-level fields first. It then passes its media to the
 * MediaFiles overload and its edits, with the already repaired duration, to the EditDecisions
 * overload. Finally it filters and sorts its lists against that duration. The
 * LiveAnnotationDocument overload relies on the item overload to decide which items survive.
 */
#include "storage/ProjectSanitizer.h"

#include "model/MediaName.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rendivo {

namespace {

// NaN, infinities and negatives fail; 0 and −0 pass.
bool isValidTime(double t) { return std::isfinite(t) && t >= 0; }

template <class T, class Pred>
void keepIf(std::vector<T>& list, Pred keep) {
    // Kept elements keep their relative order.
    std::erase_if(list, [&](const T& element) { return !keep(element); });
}

// A list in order is left as it is: a stable sort would take a buffer of
// half the list for nothing, and the lists of a loaded file are normally
// written in order.
template <class T, class Key>
void stableSortBy(std::vector<T>& list, Key key) {
    // A stable sort keeps elements with equal times in their file order.
    const auto before = [&](const T& a, const T& b) { return key(a) < key(b); };
    if (!std::is_sorted(list.begin(), list.end(), before))
        std::stable_sort(list.begin(), list.end(), before);
}

void dropUnsafe(std::optional<QString>& name) {
    if (name && !isSafeMediaName(*name))
        name.reset();
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

MediaFiles sanitizedAfterLoad(MediaFiles out) {
    // Each of the nine optional names is checked; only unsafe ones are cleared.
    for (std::optional<QString>* name : {&out.screen, &out.camera, &out.microphone, &out.systemAudio, &out.events,
                                         &out.thumbnail, &out.whiteboard, &out.whiteboardDocument, &out.annotations})
        dropUnsafe(*name);
    keepIf(out.screenSegments, [](const QString& name) { return isSafeMediaName(name); });
    return out;
}

EditDecisions sanitizedAfterLoad(EditDecisions out, double duration) {
    // The start is repaired first, so the end test below compares against the repaired start.
    if (!isValidTime(out.trimStart))
        out.trimStart = 0;
    // An end equal to the start is cleared as well.
    if (out.trimEnd && !(std::isfinite(*out.trimEnd) && *out.trimEnd > out.trimStart))
        out.trimEnd.reset();
    // A duration of 0 means unknown, and then trims are not bounded. Example: with a duration of
    // 30, a trim start of 45 becomes 30 and a trim end of 40 is cleared.
    if (duration > 0) {
        if (out.trimEnd && *out.trimEnd > duration)
            out.trimEnd.reset();
        out.trimStart = std::min(out.trimStart, duration);
    }
    // A cut's end need only be finite; it is not compared with its start.
    keepIf(out.cuts, [](const TimelineCut& cut) { return isValidTime(cut.start) && std::isfinite(cut.end); });
    for (AudioTrackEdit* track : {&out.audio.microphone, &out.audio.systemAudio})
        keepIf(track->keyframes,
               [](const AudioGainKeyframe& k) { return std::isfinite(k.time) && std::isfinite(k.gainDB); });
    out.whiteboard.fillFraction = finiteOr(out.whiteboard.fillFraction, 0.94);
    // A non-finite size becomes 0.24 and any size is held to 0.12–0.5, so 0.8 becomes 0.5; zoom
    // strength is likewise 1.8 by default within 1.3–3.0.
    out.webcam.size = std::clamp(finiteOr(out.webcam.size, 0.24), 0.12, 0.5);
    out.zoom.strength = std::clamp(finiteOr(out.zoom.strength, 1.8), 1.3, 3.0);
    return out;
}

RecordingProject sanitizedAfterLoad(RecordingProject out) {
    if (!isValidTime(out.duration))
        out.duration = 0;
    // −0 passes isValidTime and equals 0, so it is rewritten as +0 here.
    out.duration = out.duration == 0 ? 0.0 : out.duration;  // −0 reads as 0
    if (out.schemaVersion < 1)
        out.schemaVersion = 1;
    if (out.name.trimmed().isEmpty())
        out.name = QStringLiteral("Recording");
    // Written as a negated greater-than so that a NaN, which fails every comparison, is also
    // reset.
    if (!(out.source.pixelWidth > 0))
        out.source.pixelWidth = 0;
    if (!(out.source.pixelHeight > 0))
        out.source.pixelHeight = 0;
    // A missing or non-positive frame rate becomes 30; anything above 240 is held at 240.
    if (!(out.source.frameRate > 0))
        out.source.frameRate = 30;
    else if (out.source.frameRate > 240)
        out.source.frameRate = 240;
    out.media = sanitizedAfterLoad(std::move(out.media));
    // Runs after the duration repair, so trims are measured against the repaired duration.
    out.edit = sanitizedAfterLoad(std::move(out.edit), out.duration);

    // With an unknown duration, markers need only valid times; one exactly at the duration is
    // kept.
    const double limit = out.duration > 0 ? out.duration : std::numeric_limits<double>::max();
    keepIf(out.chapters, [&](const Chapter& c) { return isValidTime(c.time) && c.time <= limit; });
    stableSortBy(out.chapters, [](const Chapter& c) { return c.time; });

    keepIf(out.zoomMarkers, [&](const ZoomMarker& z) {
        return isValidTime(z.time) && z.time <= limit && std::isfinite(z.center.x) && std::isfinite(z.center.y);
    });
    // Centres are clamped only after non-finite ones were dropped, so every kept marker lies in
    // the unit square.
    for (ZoomMarker& z : out.zoomMarkers) {
        z.center.x = std::clamp(z.center.x, 0.0, 1.0);
        z.center.y = std::clamp(z.center.y, 0.0, 1.0);
        if (z.scale && !(std::isfinite(*z.scale) && *z.scale > 0))
            z.scale.reset();
        if (z.holdDuration && !isValidTime(*z.holdDuration))
            z.holdDuration.reset();
    }
    stableSortBy(out.zoomMarkers, [](const ZoomMarker& z) { return z.time; });

    // Retakes are neither bounded by the duration nor sorted.
    keepIf(out.retakes, [](const RetakeMarker& r) { return isValidTime(r.time) && std::isfinite(r.sectionStart); });

    if (out.captions) {
        // A segment must have a positive length; words only need finite times.
        keepIf(out.captions->segments,
               [](const CaptionSegment& s) { return isValidTime(s.start) && std::isfinite(s.end) && s.start < s.end; });
        stableSortBy(out.captions->segments, [](const CaptionSegment& s) { return s.start; });
        keepIf(out.captions->words, [](const TimedWord& w) { return std::isfinite(w.start) && std::isfinite(w.end); });
    }

    keepIf(out.sources, [](const CaptureSourceChange& c) {
        // A change without a file is kept; one naming an unsafe file is dropped whole.
        return isValidTime(c.t) && c.pixelWidth > 0 && c.pixelHeight > 0 && (!c.file || isSafeMediaName(*c.file));
    });
    stableSortBy(out.sources, [](const CaptureSourceChange& c) { return c.t; });
    return out;
}

RecordingEvents sanitizedAfterLoad(RecordingEvents out) {
    // Generic lambdas, so one test serves every event type with t, x and y fields.
    auto pointValid = [](const auto& e) { return isValidTime(e.t) && std::isfinite(e.x) && std::isfinite(e.y); };
    auto timeValid = [](const auto& e) { return isValidTime(e.t); };
    keepIf(out.mouseSamples, pointValid);
    keepIf(out.clicks, pointValid);
    keepIf(out.keyEvents, timeValid);
    keepIf(out.toggles, timeValid);
    keepIf(out.whiteboardFrames, [](const WhiteboardFrameSample& f) {
        return isValidTime(f.t) && std::isfinite(f.rect.x) && std::isfinite(f.rect.y) && std::isfinite(f.rect.width) &&
               std::isfinite(f.rect.height);
    });
    keepIf(out.cueEvents, timeValid);
    keepIf(out.pointerSamples, pointValid);
    keepIf(out.sceneChanges,
           [](const SceneChangeEvent& s) { return isValidTime(s.t) && isValidTime(s.transitionDuration); });
    keepIf(out.webcamLayouts, [](const WebcamLayoutSample& w) { return isValidTime(w.t) && std::isfinite(w.layout.size); });
    // Sizes are clamped after non-finite ones were dropped.
    for (WebcamLayoutSample& w : out.webcamLayouts)
        w.layout.size = std::clamp(w.layout.size, 0.12, 0.5);
    return out;
}

std::optional<LiveAnnotationItem> sanitizedAfterLoad(LiveAnnotationItem out) {
    if (!isValidTime(out.t))
        return std::nullopt;
    keepIf(out.points, [](const NormalizedPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    if (out.points.empty())
        return std::nullopt;
    // Points may lie up to half the frame outside it on each side.
    for (NormalizedPoint& p : out.points) {
        p.x = std::clamp(p.x, -0.5, 1.5);
        p.y = std::clamp(p.y, -0.5, 1.5);
    }
    // Defaults replace a bad width (0.004) or font scale (0.04); opacity defaults to 1 and is held
    // to 0–1.
    if (!(std::isfinite(out.width) && out.width > 0))
        out.width = 0.004;
    out.opacity = std::clamp(finiteOr(out.opacity, 1.0), 0.0, 1.0);
    if (!(std::isfinite(out.fontScale) && out.fontScale > 0))
        out.fontScale = 0.04;
    if (!isValidTime(out.drawDuration))
        out.drawDuration = 0;
    // An end before the item's own time is cleared, leaving the item without an end.
    if (out.end && !(std::isfinite(*out.end) && *out.end >= out.t))
        out.end.reset();
    return out;
}

LiveAnnotationDocument sanitizedAfterLoad(LiveAnnotationDocument out) {
    // Kept items move down over the dropped ones, in their order.
    auto kept = out.items.begin();
    // Compacted by hand because each repaired item replaces its original and a rejected one leaves
    // a gap to fill.
    for (LiveAnnotationItem& item : out.items)
        if (std::optional<LiveAnnotationItem> repaired = sanitizedAfterLoad(std::move(item)))
            *kept++ = std::move(*repaired);
    out.items.erase(kept, out.items.end());
    // Sorted only after the compaction, over the surviving items.
    stableSortBy(out.items, [](const LiveAnnotationItem& i) { return i.t; });
    keepIf(out.clears, [](const LiveAnnotationClear& c) { return isValidTime(c.t); });
    stableSortBy(out.clears, [](const LiveAnnotationClear& c) { return c.t; });
    return out;
}

}  // namespace rendivo

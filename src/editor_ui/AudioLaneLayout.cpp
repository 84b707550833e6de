/*
 * Computes what an audio lane paints, as plain geometry and paint values, from a snapshot of
 * editor state. AudioLaneInputs::of copies that state out of the EditorModel. AudioLaneColumns
 * caches the waveform columns and recomputes them only when the width in whole pixels or the
 * waveform's bucket count changes. AudioLaneLayout::make combines the inputs, the timeline scale
 * and those columns into rectangles, polylines, keyframe handles and header texts.
 * AudioLaneGeometry's conversions between gain and y form the scale that this layout draws with
 * and the gesture code hit-tests with.
 */
#include "editor_ui/AudioLaneLayout.h"

#include "editor/EditorModel.h"
#include "model/GainText.h"
#include "model/TimeText.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

// A role at an opacity, with the third field left default.
TimelinePaint lanePaint(PaintRole role, double opacity = 1) { return TimelinePaint{role, opacity, {}}; }

}  // namespace

QString audioLaneAccessibleName(AudioTrack track) {
    return track == AudioTrack::microphone ? QStringLiteral("Microphone lane") : QStringLiteral("System Audio lane");
}

// --- Geometry ---

double AudioLaneGeometry::gainY(double gainDB, double laneHeight) {
    // Linear: a gain of kTopGainDB lands at kInset, and each kScaleRangeDB below it takes up the
    // lane height minus both insets. The one-pixel minimum keeps very short lanes from getting a
    // zero or negative scale.
    return (kTopGainDB - gainDB) / kScaleRangeDB * std::max(laneHeight - 2 * kInset, 1.0) + kInset;
}

QPointF AudioLaneGeometry::handleCentre(double time, double gainDB) const {
    const double bottom = collapsed ? kCollapsedHandleBottom : kHandleBottom;
    // Clamping keeps handles for very low gains visible, with a separate bottom limit for a
    // collapsed lane.
    return {x(time), std::clamp(gainY(gainDB), kHandleTop, bottom)};
}

// The inverse of gainY. A y at least one pixel below the bottom inset reads as silence, gains
// within kSnapDB of 0 snap to exactly 0, and the rest are clamped to the scale.
double AudioLaneGeometry::gainDB(double y, double laneHeight, double inset) {
    if (y >= laneHeight - inset + 1)
        return kSilenceDB;
    const double gain = kTopGainDB - kScaleRangeDB * (y - inset) / std::max(laneHeight - 2 * inset, 1.0);
    if (std::abs(gain) < kSnapDB)
        return 0;
    return std::clamp(gain, kSilenceDB, kTopGainDB);
}

// --- Columns ---

AudioLaneColumns::ColumnsKey AudioLaneColumns::keyFor(const AudioWaveform* waveform, double width) {
    // The key holds only the width truncated to whole pixels (0 for non-finite, at most 1e6) and
    // the bucket count, with -1 for no waveform so it never matches a real one.
    const int whole = std::isfinite(width) ? int(std::clamp(width, 0.0, 1e6)) : 0;
    return {whole, waveform ? int(std::min<std::size_t>(waveform->bucketCount(), INT32_MAX)) : -1};
}

// Returns true only when it recomputed. It asks for at least one column, and m_computations counts
// the recomputations.
bool AudioLaneColumns::refreshColumns(const AudioWaveform* waveform, double width, double duration) {
    const ColumnsKey key = keyFor(waveform, width);
    if (key == m_key)
        return false;
    m_key = key;
    if (waveform)
        m_columns = AudioWaveform::columns(*waveform, std::max(key.width, 1), 0, duration);
    else
        m_columns.reset();
    ++m_computations;
    return true;
}

// --- Inputs ---

AudioLaneInputs AudioLaneInputs::of(const EditorModel& editor, AudioTrack track) {
    const RecordingProject& project = editor.project();
    AudioLaneInputs in;
    in.track = track;
    in.duration = project.duration;
    // A lane is collapsed when its track is in the editor's collapsed set.
    in.collapsed = editor.collapsedAudioLanes().count(track) > 0;
    in.showAutomation = editor.showAudioAutomation();
    in.selected = editor.selectedAudioTrack() == track;
    const AudioTrackEdit& edit = project.edit.audio.track(track);
    in.muted = edit.muted;
    in.solo = editor.soloTrack();
    in.hasWaveform = editor.waveforms().count(track) > 0;
    in.duckingEnabled = project.edit.audio.ducking.enabled;
    if (editor.mixPlan())
        in.duckingEnvelope = editor.mixPlan()->duckingEnvelope;
    in.keyframes = edit.keyframes;
    in.cuts = editor.effectiveCutTimeline();
    in.trim = editor.trimRange();
    in.selectedRange = editor.selectedRange();
    return in;
}

// --- Layout ---

void AudioLaneLayout::waveformBars(const AudioWaveform::Columns& columns, double width, double height,
                                   std::vector<QRectF>& peaks, std::vector<QRectF>& rms) {
    // Bars are centred on the lane's middle, with 2 px left at each edge and values above 1
    // capped. When columns are narrower than a pixel, the one-pixel bars overlap. At height 40 the
    // middle is 20 and the amplitude 18: a value of 0.5 gives a bar from y 11, 18 high, and 0
    // gives a one-pixel line at 19.5.
    const std::size_t count = std::min(columns.peaks.size(), columns.rms.size());
    if (count == 0)
        return;
    const double columnWidth = width / double(count);
    const double barWidth = std::max(columnWidth, 1.0);
    const double middle = height / 2;
    const double amplitude = middle - 2;
    const auto addBar = [&](std::vector<QRectF>& bars, double x, float value) {
        const double half = std::min(double(value), 1.0) * amplitude;
        bars.emplace_back(x, middle - std::max(half, 0.5), barWidth, half >= 0.5 ? 2 * half : 1);
    };
    peaks.reserve(peaks.size() + count);
    rms.reserve(rms.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = double(i) * columnWidth;
        addBar(peaks, x, columns.peaks[i]);
        addBar(rms, x, columns.rms[i]);
    }
}

// The line runs from x 0 to the duration, with its ends taking the envelope's gain there. Points
// outside 0…duration are skipped.
QPolygonF AudioLaneLayout::envelopeLine(const AudioEnvelope& envelope, const AudioLaneGeometry& geometry) {
    const double d = geometry.duration;
    QPolygonF line;
    line.reserve(int(envelope.points().size()) + 2);
    line.append(QPointF(0, geometry.gainY(envelope.gainAt(0))));
    for (const AudioEnvelope::Point& point : envelope.points())
        if (point.time >= 0 && point.time <= d)
            line.append(QPointF(geometry.x(point.time), geometry.gainY(point.gainDB)));
    line.append(QPointF(geometry.x(d), geometry.gainY(envelope.gainAt(d))));
    return line;
}

AudioLaneLayout AudioLaneLayout::make(const AudioLaneInputs& in, const TimelineScale& scale,
                                      const std::optional<AudioWaveform::Columns>& columns) {
    AudioLaneLayout layout;
    layout.geometry = AudioLaneGeometry::of(scale, in.collapsed);
    const AudioLaneGeometry& g = layout.geometry;
    const double w = g.width;
    const double h = g.height();
    layout.accessibleName = audioLaneAccessibleName(in.track);
    layout.silenced = in.silenced();
    layout.emphasised = in.emphasised();
    // A selected lane gets the accent background and border.
    layout.background = in.selected ? lanePaint(PaintRole::accent, 0.10) : lanePaint(PaintRole::primary, 0.045);
    if (in.selected)
        layout.border = lanePaint(PaintRole::accent, 0.45);

    // A collapsed lane draws no waveform, cuts, trim shades or selection.
    if (!in.collapsed) {
        if (columns)
            waveformBars(*columns, w, h, layout.peaks, layout.rms);
        const PaintRole ink = in.selected ? PaintRole::accent : PaintRole::primary;
        const double f = layout.silenced ? kSilencedWaveform : 1.0;
        layout.peakPaint = lanePaint(ink, 0.22 * f);
        layout.rmsPaint = lanePaint(ink, 0.42 * f);

        // Retakes are red, other cuts orange. kMinimumCutWidth keeps very short cuts visible.
        for (const TimelineCut& cut : in.cuts.cuts()) {
            const double left = g.x(cut.start);
            const PaintRole role = cut.kind == TimelineCut::Kind::retake ? PaintRole::red : PaintRole::orange;
            layout.cuts.push_back(
                {QRectF(left, 0, std::max(g.x(cut.end) - left, kMinimumCutWidth), h), lanePaint(role, 0.6)});
        }
        const double trimStartX = g.x(in.trim.start);
        const double trimEndX = g.x(in.trim.end);
        const TimelinePaint shade = lanePaint(PaintRole::black, 0.4);
        // Shades cover the parts before the trim start and after the trim end; max(…, 0) stops a
        // trim reaching past an edge from giving negative widths.
        layout.trimShades.push_back({QRectF(0, 0, std::max(trimStartX, 0.0), h), shade});
        layout.trimShades.push_back({QRectF(trimEndX, 0, std::max(w - trimEndX, 0.0), h), shade});
        if (in.selectedRange) {
            const double left = g.x(in.selectedRange->lower);
            layout.selection = Fill{QRectF(left, 0, std::max(g.x(in.selectedRange->upper) - left,
                                                             kMinimumSelectionWidth),
                                           h),
                                    lanePaint(PaintRole::accent, 0.14)};
        }
    }

    if (in.showsAutomation()) {
        const AudioEnvelope envelope = AudioEnvelope::fromKeyframes(in.keyframes);
        const bool emphasised = layout.emphasised;
        // The ducked line, the track envelope plus the ducking envelope, is drawn only on the
        // system audio lane with ducking on and a non-empty ducking envelope.
        if (in.track == AudioTrack::systemAudio && in.duckingEnabled && in.duckingEnvelope &&
            !in.duckingEnvelope->isEmpty())
            layout.ducking = Stroke{envelopeLine(envelope.adding(*in.duckingEnvelope), g),
                                    lanePaint(PaintRole::orange, emphasised ? 0.70 : 0.40), 1};
        layout.guide = QLineF(0, g.guideY(), w, g.guideY());
        layout.guidePaint = lanePaint(PaintRole::primary, emphasised ? 0.12 : 0.06);
        Stroke line{envelopeLine(envelope, g), {}, emphasised ? 1.5 : 1.0};
        // Silencing decides the line's colour before emphasis does.
        if (layout.silenced)
            line.paint = lanePaint(PaintRole::secondary, emphasised ? 0.5 : 0.3);
        else
            line.paint = emphasised ? lanePaint(PaintRole::accent) : lanePaint(PaintRole::primary, 0.45);
        layout.envelope = std::move(line);
        layout.handleBorder = layout.silenced ? lanePaint(PaintRole::secondary, 0.5) : lanePaint(PaintRole::accent);
        layout.handles.reserve(in.keyframes.size());
        // Handles follow the keyframes' stored order, each with its own help text.
        for (const AudioGainKeyframe& keyframe : in.keyframes)
            layout.handles.push_back({keyframe.id, keyframe.time, keyframe.gainDB,
                                      g.handleCentre(keyframe.time, keyframe.gainDB),
                                      emphasised ? kEmphasisedHandleDiameter : kHandleDiameter,
                                      formatGainDB(1, keyframe.gainDB) + QStringLiteral(" at ") +
                                          formatTimeTenths(keyframe.time) +
                                          QStringLiteral(" — drag to change, Alt-click to delete, "
                                                         "double-click to reset")});
    }

    Header& header = layout.header;
    header.expanded = !in.collapsed;
    header.collapseTooltip = in.collapsed ? QStringLiteral("Expand lane") : QStringLiteral("Collapse lane");
    header.name = in.track == AudioTrack::microphone ? QStringLiteral("Mic") : QStringLiteral("System");
    header.namePaint = in.selected ? lanePaint(PaintRole::accent) : lanePaint(PaintRole::secondary);
    // The solo label wins over muted for the soloed track.
    if (in.solo && *in.solo == in.track) {
        header.state = QStringLiteral("solo");
        header.statePaint = lanePaint(PaintRole::orange);
        header.stateBold = true;
    } else if (layout.silenced) {
        header.state = QStringLiteral("muted");
        header.statePaint = lanePaint(PaintRole::tertiary);
    }
    header.ducking = in.track == AudioTrack::systemAudio && in.duckingEnabled && !in.collapsed;
    // Busy means an expanded lane whose waveform has not arrived.
    header.busy = !in.hasWaveform && !in.collapsed;
    return layout;
}

// The nearest handle, with the earlier one kept on ties, or none when even that is beyond
// `radius`. This is the same rule as the press in AudioLaneGestures.
std::optional<AudioLaneLayout::Handle> AudioLaneLayout::handleNear(QPointF point, double radius) const {
    const Handle* best = nullptr;
    double bestDistance = 0;
    for (const Handle& handle : handles) {
        const double distance = std::hypot(handle.centre.x() - point.x(), handle.centre.y() - point.y());
        if (!best || distance < bestDistance) {
            best = &handle;
            bestDistance = distance;
        }
    }
    if (!best || bestDistance > radius)
        return std::nullopt;
    return *best;
}

}  // namespace rendivo

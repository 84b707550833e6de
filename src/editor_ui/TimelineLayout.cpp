/*
 * Builds a TimelineLayout, which holds every rectangle, paint, label and tooltip the timeline view
 * draws. It is computed from a TimelineInputs snapshot of the editor model and the view size. make
 * fixes the scale and the effective cut timeline first. It then fills the band layers, the
 * markers, the source and scene markers, the trim handles and the playhead. The legend and
 * readouts come last and read the cuts and scene markers already stored. hitAt and tooltipAt
 * answer pointer queries against the finished layout.
 */
#include "editor_ui/TimelineLayout.h"

#include "editor/EditorModel.h"
#include "editor/EffectiveCuts.h"
#include "editor_ui/AudioLanesView.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "model/TimeText.h"
#include "render/ExportSummary.h"
#include "render/ZoomTimeline.h"

#include <algorithm>

namespace rendivo {

namespace {

using MarkerKind = TimelineLayout::Marker::Kind;

// Pixel sizes and offsets for items placed relative to the band's vertical middle or to the
// annotation row.
constexpr double kZoomBandHeight = 8;
constexpr double kZoomBandBelowMiddle = 18;
constexpr double kClickDiameter = 5;
constexpr double kClickAboveMiddle = 16;
constexpr double kChapterIconToLine = 2;
constexpr double kAnnotationItemWidth = 3;
constexpr double kAnnotationItemHeight = 7;
constexpr double kAnnotationClearSide = 6;
// An earliest scene change this close to the start only restates the scene
// the take began with.
constexpr double kSceneChangeLeadIn = 0.5;

// The manual kind shares the final return with any value outside the listed cases, so both read
// "Cut".
QString cutLabel(TimelineCut::Kind kind) {
    switch (kind) {
    case TimelineCut::Kind::pause:
        return QStringLiteral("Pause");
    case TimelineCut::Kind::retake:
        return QStringLiteral("Bad take");
    case TimelineCut::Kind::filler:
        return QStringLiteral("Filler");
    case TimelineCut::Kind::restart:
        return QStringLiteral("Restart");
    case TimelineCut::Kind::deadSection:
        return QStringLiteral("Dead section");
    case TimelineCut::Kind::manual:
        break;
    }
    return QStringLiteral("Cut");
}

// keepBoth and any unlisted value fall through to "Keeping both".
QString decisionText(RetakeMarker::Decision decision) {
    switch (decision) {
    case RetakeMarker::Decision::pending:
        return QStringLiteral("Undecided");
    case RetakeMarker::Decision::useNewTake:
        return QStringLiteral("Using new take");
    case RetakeMarker::Decision::keepOriginal:
        return QStringLiteral("Keeping original");
    case RetakeMarker::Decision::keepBoth:
        break;
    }
    return QStringLiteral("Keeping both");
}

// A paint without a custom color; only annotation items fill in custom.
TimelinePaint paint(PaintRole role, double opacity = 1) { return TimelinePaint{role, opacity, {}}; }

// A band-high rectangle from x(a) at least `minimumWidth` wide.
QRectF bandSpan(const TimelineScale& scale, double a, double b, double minimumWidth) {
    // A span that is empty or reversed still gets the minimum width. Example: a = b = 10 with a
    // minimum of 2 gives a 2-pixel rectangle at x(10).
    const double left = scale.x(a);
    return {left, TimelineLayout::kBandTop, std::max(scale.x(b) - left, minimumWidth), TimelineLayout::kBandHeight};
}

// Fills the zoom bands, click dots, removed ranges, retake tints, dimmed out-of-trim areas and the
// selection. All of these are in recording time mapped through the scale.
void addBandLayers(TimelineLayout& layout, const TimelineInputs& in) {
    const RecordingProject& project = *in.project;
    const TimelineScale& scale = layout.scale;
    const double middle = TimelineLayout::kBandTop + TimelineLayout::kBandHeight / 2;

    for (const ZoomSegment& segment : in.zoomTimeline->segments()) {
        // Zoom segment times pass through the cut timeline's sourceTime before scaling, whereas
        // clicks, cuts and retakes are scaled directly.
        const double start = scale.x(layout.cutTimeline.sourceTime(segment.start));
        const double end = scale.x(layout.cutTimeline.sourceTime(segment.end));
        // Each zoom band is centred below the band's middle. Manual segments use the primary paint
        // at 0.55 and automatic ones use gray at 0.40.
        layout.zoomBands.push_back(
            {QRectF(start, middle + kZoomBandBelowMiddle - kZoomBandHeight / 2,
                    std::max(end - start, TimelineLayout::kMinimumRangeWidth), kZoomBandHeight),
             segment.isManual ? paint(PaintRole::primary, 0.55) : paint(PaintRole::gray, 0.40)});
    }

    layout.clicks.reserve(in.events->clicks.size());
    // Each click dot is centred horizontally on the click's x and sits kClickAboveMiddle above the
    // middle.
    for (const ClickEvent& click : in.events->clicks)
        layout.clicks.emplace_back(scale.x(click.t) - kClickDiameter / 2,
                                   middle - kClickAboveMiddle - kClickDiameter / 2, kClickDiameter, kClickDiameter);

    // One removed range per effective cut. Retakes are red and other kinds orange, with a tooltip
    // such as "Pause removed: start – end".
    for (const TimelineCut& cut : layout.cutTimeline.cuts()) {
        const bool retake = cut.kind == TimelineCut::Kind::retake;
        layout.removedRanges.push_back(
            {bandSpan(scale, cut.start, cut.end, TimelineLayout::kMinimumRangeWidth), cut.kind,
             paint(retake ? PaintRole::red : PaintRole::orange),
             cutLabel(cut.kind) + QStringLiteral(" removed: ") + formatTime(cut.start) + QStringLiteral(" – ") +
                 formatTime(cut.end)});
    }

    // Only undecided retakes are tinted. Red covers the old section from sectionStart to the
    // marker, and green covers the new take from the marker to newTakeEnd.
    for (const RetakeMarker& marker : project.retakes) {
        if (marker.kind != RetakeMarker::Kind::retake || marker.decision != RetakeMarker::Decision::pending)
            continue;
        const double newTakeEnd =
            RetakeMarker::newTakeEnd(marker, project.retakes, project.chapters, project.duration);
        layout.retakeTints.push_back({bandSpan(scale, marker.sectionStart, marker.time,
                                               TimelineLayout::kMinimumRangeWidth),
                                      paint(PaintRole::red, 0.22)});
        layout.retakeTints.push_back(
            {bandSpan(scale, marker.time, newTakeEnd, TimelineLayout::kMinimumRangeWidth), paint(PaintRole::green, 0.18)});
    }

    // The dimmed area left of the trim runs from the band's left edge to the trim start. Example:
    // with a side padding of 10 and the trim start at x = 10, the width is 0 and no rectangle is
    // added.
    const double before = std::max(scale.x(in.trim.start) - scale.sidePadding, 0.0);
    if (before > 0)
        layout.outsideTrim.emplace_back(scale.sidePadding, TimelineLayout::kBandTop, before,
                                        TimelineLayout::kBandHeight);
    // The band's right edge is width + sidePadding; the area after the trim end is dimmed only
    // when it has a positive width.
    const double after = std::max(scale.width + scale.sidePadding - scale.x(in.trim.end), 0.0);
    if (after > 0)
        layout.outsideTrim.emplace_back(scale.x(in.trim.end), TimelineLayout::kBandTop, after,
                                        TimelineLayout::kBandHeight);

    // The selection is widened to kMinimumSelectionWidth, so a range with zero length still shows.
    if (in.selectedRange)
        layout.selection = bandSpan(scale, in.selectedRange->lower, in.selectedRange->upper,
                                    TimelineLayout::kMinimumSelectionWidth);
}

// Marker order matters: hitAt and tooltipAt scan from the back, so retake, mistake and zoom
// markers win over overlapping annotation and chapter markers.
void addMarkers(TimelineLayout& layout, const TimelineInputs& in) {
    const RecordingProject& project = *in.project;
    const TimelineScale& scale = layout.scale;

    for (const Chapter& chapter : project.chapters) {
        TimelineLayout::Marker marker;
        marker.kind = MarkerKind::chapter;
        const double x = scale.x(chapter.time);
        // The chapter icon sits at kChapterTop, and its line starts kChapterIconToLine below the
        // icon and runs one band height down.
        marker.rect = QRectF(x - TimelineLayout::kChapterIconSide / 2, TimelineLayout::kChapterTop,
                             TimelineLayout::kChapterIconSide, TimelineLayout::kChapterIconSide);
        marker.lineRect = QRectF(x - TimelineLayout::kChapterLineWidth / 2, marker.rect.bottom() + kChapterIconToLine,
                                 TimelineLayout::kChapterLineWidth, TimelineLayout::kBandHeight);
        marker.symbol = QStringLiteral("bookmark.fill");
        marker.paint = paint(PaintRole::orange);
        marker.linePaint = paint(PaintRole::orange, 0.8);
        marker.tooltip = chapter.title;
        marker.seekTime = chapter.time;
        layout.markers.push_back(std::move(marker));
    }

    // Annotation markers need both the project's enabled flag and a loaded document.
    if (project.edit.annotations.enabled && in.annotations->has_value()) {
        const LiveAnnotationDocument& document = **in.annotations;
        for (const LiveAnnotationItem& item : document.items) {
            TimelineLayout::Marker marker;
            marker.kind = MarkerKind::annotationItem;
            marker.rect = QRectF(scale.x(item.t) - kAnnotationItemWidth / 2, TimelineLayout::kAnnotationTop,
                                 kAnnotationItemWidth, kAnnotationItemHeight);
            // The selected item gets the accent paint. Other items use their own color, with each
            // channel clamped to 0–1.
            if (in.selectedAnnotationID && *in.selectedAnnotationID == item.id) {
                marker.paint = paint(PaintRole::accent);
            } else {
                marker.paint = paint(PaintRole::custom, 0.85);
                marker.paint.custom = QColor::fromRgbF(float(std::clamp(item.color.red, 0.0, 1.0)),
                                                       float(std::clamp(item.color.green, 0.0, 1.0)),
                                                       float(std::clamp(item.color.blue, 0.0, 1.0)));
            }
            marker.tooltip = formatTime(item.t) + QStringLiteral("  annotation");
            marker.seekTime = item.t + 0.05;
            marker.annotationID = item.id;
            layout.markers.push_back(std::move(marker));
        }
        for (const LiveAnnotationClear& clear : document.clears) {
            TimelineLayout::Marker marker;
            marker.kind = MarkerKind::annotationClear;
            marker.rect = QRectF(scale.x(clear.t) - kAnnotationClearSide / 2, TimelineLayout::kAnnotationTop,
                                 kAnnotationClearSide, kAnnotationClearSide);
            marker.symbol = QStringLiteral("xmark");
            marker.paint = paint(PaintRole::secondary, 0.7);
            marker.tooltip = formatTime(clear.t) + QStringLiteral("  annotations cleared");
            marker.seekTime = clear.t;
            layout.markers.push_back(std::move(marker));
        }
    }

    // Retake, mistake and zoom markers share this square of side kBelowBandIconSide at
    // kBelowBandTop.
    const auto belowBand = [&](double time) {
        return QRectF(scale.x(time) - TimelineLayout::kBelowBandIconSide / 2, TimelineLayout::kBelowBandTop,
                      TimelineLayout::kBelowBandIconSide, TimelineLayout::kBelowBandIconSide);
    };
    for (const RetakeMarker& retake : project.retakes) {
        TimelineLayout::Marker marker;
        marker.rect = belowBand(retake.time);
        marker.seekTime = retake.time;
        // Every retake kind other than retake is shown as a mistake.
        if (retake.kind == RetakeMarker::Kind::retake) {
            marker.kind = MarkerKind::retake;
            marker.symbol = QStringLiteral("arrow.triangle.2.circlepath");
            marker.paint = paint(PaintRole::red);
            marker.tooltip = QStringLiteral("Retake (") + decisionText(retake.decision) + QStringLiteral(")");
        } else {
            marker.kind = MarkerKind::mistake;
            marker.symbol = QStringLiteral("exclamationmark.triangle.fill");
            marker.paint = paint(PaintRole::yellow);
            marker.tooltip = QStringLiteral("Mistake");
        }
        layout.markers.push_back(std::move(marker));
    }
    for (const ZoomMarker& zoom : project.zoomMarkers) {
        TimelineLayout::Marker marker;
        marker.kind = MarkerKind::zoom;
        marker.rect = belowBand(zoom.time);
        marker.symbol = QStringLiteral("plus.magnifyingglass");
        marker.paint = paint(PaintRole::primary);
        marker.tooltip = QStringLiteral("Zoom marker");
        marker.seekTime = zoom.time;
        layout.markers.push_back(std::move(marker));
    }
}

// Four legend entries are always present; the rest appear only when their items exist in this
// layout.
void addLegendAndReadout(TimelineLayout& layout, const TimelineInputs& in) {
    using Swatch = TimelineLayout::LegendItem::Swatch;
    const RecordingProject& project = *in.project;
    const auto item = [&](Swatch swatch, TimelinePaint color, const char* symbol, const char* label) {
        layout.legend.push_back({swatch, color, QString::fromUtf8(symbol), QString::fromUtf8(label)});
    };
    item(Swatch::circle, paint(PaintRole::yellow), "", "Click");
    item(Swatch::circle, paint(PaintRole::gray), "", "Auto zoom");
    item(Swatch::circle, paint(PaintRole::primary, 0.7), "", "Manual zoom");
    item(Swatch::circle, paint(PaintRole::orange), "", "Chapter");
    const std::size_t cuts = layout.cutTimeline.cuts().size();
    if (cuts > 0)
        item(Swatch::circle, paint(PaintRole::red), "", "Removed");
    if (project.sources.size() >= 2)
        item(Swatch::symbol, paint(PaintRole::tertiary), "arrow.left.arrow.right", "Source change");
    // Unlike the markers, this entry checks only that a document is loaded and has any item or
    // clear, not the enabled flag.
    if (in.annotations->has_value() && (!(*in.annotations)->items.empty() || !(*in.annotations)->clears.empty()))
        item(Swatch::capsule, paint(PaintRole::pink, 0.85), "", "Annotation");
    // This relies on make having filled sceneMarkers before it calls this function.
    if (!layout.sceneMarkers.empty())
        item(Swatch::symbol, paint(PaintRole::tertiary), "rectangle.3.group", "Scene");

    if (in.selectedRange)
        layout.rangeReadout = QStringLiteral("Range: ") + formatTimeTenths(in.selectedRange->lower) +
                              QStringLiteral(" – ") + formatTimeTenths(in.selectedRange->upper);
    layout.trimReadout =
        QStringLiteral("Trim: ") + formatTime(in.trim.start) + QStringLiteral(" – ") + formatTime(in.trim.end);
    // With cuts, the readout reports the export length, outputEnd − outputStart clamped at 0.
    // Without cuts, it reports the trim length: a trim from 5 to 65 shows 60 seconds.
    if (cuts > 0) {
        const ExportSummary summary = exportSummary(project);
        layout.trimReadout += QStringLiteral(" · ") + QString::number(cuts) + QStringLiteral(" cuts · exports ") +
                              formatTime(std::max(summary.outputEnd - summary.outputStart, 0.0));
    } else {
        layout.trimReadout +=
            QStringLiteral(" (") + formatTime(std::max(in.trim.end - in.trim.start, 0.0)) + QStringLiteral(")");
    }
}

}  // namespace

// The inputs keep the addresses of the editor's project, events, annotations and zoom timeline, so
// they stay valid only while those objects do.
TimelineInputs TimelineInputs::of(const EditorModel& editor) {
    TimelineInputs inputs;
    inputs.project = &editor.project();
    inputs.trim = editor.trimRange();
    inputs.currentTime = editor.currentTime();
    inputs.selectedRange = editor.selectedRange();
    inputs.events = &editor.events();
    inputs.annotations = &editor.annotations();
    inputs.selectedAnnotationID = editor.selectedAnnotationID();
    inputs.zoomTimeline = &editor.zoomTimeline();
    const std::vector<AudioTrack> tracks = editor.availableAudioTracks();
    // When there are no audio tracks, audioLanesHeight keeps its default, and neither lanes nor a
    // longer playhead line are laid out.
    if (!tracks.empty())
        inputs.audioLanesHeight = AudioLanesView::totalHeight(tracks, editor.collapsedAudioLanes());
    return inputs;
}

// The stable sort keeps changes with equal times in their given order. Only the first change can
// be dropped. Example: changes at 0.2, 0.3 and 4 lose only 0.2, because 0.3 is checked against
// nothing.
std::vector<SceneChangeEvent> TimelineLayout::sceneChangesForTrack(std::vector<SceneChangeEvent> changes) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const SceneChangeEvent& a, const SceneChangeEvent& b) { return a.t < b.t; });
    if (!changes.empty() && changes.front().t < kSceneChangeLeadIn)
        changes.erase(changes.begin());
    return changes;
}

TimelineLayout TimelineLayout::make(const TimelineInputs& in, QSizeF viewSize, double sidePadding,
                                    double handleWidth) {
    TimelineLayout layout;
    const RecordingProject& project = *in.project;
    layout.viewSize = viewSize;
    // Everything later depends on this scale and on the effective cuts, so both are set before any
    // layer is built.
    layout.scale = TimelineScale::make(viewSize.width(), project.duration, sidePadding);
    const TimelineScale& scale = layout.scale;
    layout.cutTimeline = EffectiveCuts::timeline(project);

    // Each ruler tick stores its time, its x and its label.
    for (double tick : scale.rulerTicks())
        layout.ruler.push_back({tick, scale.x(tick), formatTime(tick)});

    // The band spans the scale's width, starting at the side padding.
    layout.band = QRectF(sidePadding, kBandTop, scale.width, kBandHeight);
    addBandLayers(layout, in);
    addMarkers(layout, in);

    // The first source is the one the recording began with, so only later sources become markers.
    // Changes whose x positions fall within kSourceMarkerThreshold of each other are grouped into
    // one cluster.
    if (project.sources.size() > 1) {
        std::vector<CaptureSourceChange> later(project.sources.begin() + 1, project.sources.end());
        for (SourceMarkerCluster& cluster : clusterSourceChanges(std::move(later), kSourceMarkerThreshold,
                                                                 [&scale](double t) { return scale.x(t); })) {
            const QPointF topLeft(scale.x(cluster.time()) - kSourceMarkerHalfWidth, kSourceMarkerTop);
            layout.sourceMarkers.push_back({std::move(cluster), topLeft});
        }
    }
    // Scene markers sit at the band's top edge, at the x of each change that sceneChangesForTrack
    // keeps.
    for (SceneChangeEvent& change : sceneChangesForTrack(in.events->sceneChanges)) {
        const QPointF topLeft(scale.x(change.t), kBandTop);
        layout.sceneMarkers.push_back({std::move(change), topLeft});
    }

    if (in.audioLanesHeight)
        layout.audioLanes = QRectF(0, kLanesTop, viewSize.width(), *in.audioLanesHeight);

    const double trimStartX = scale.x(in.trim.start);
    const double trimEndX = scale.x(in.trim.end);
    // The start handle lies just left of the trim start and the end handle just right of the trim
    // end, so neither handle covers the kept range.
    layout.trimStartHandle = {QRectF(trimStartX - handleWidth, kBandTop, handleWidth, kBandHeight),
                              QStringLiteral("chevron.compact.left"), QStringLiteral("Drag to trim the beginning")};
    layout.trimEndHandle = {QRectF(trimEndX, kBandTop, handleWidth, kBandHeight),
                            QStringLiteral("chevron.compact.right"), QStringLiteral("Drag to trim the end")};

    const Playhead head = playhead(scale, in.currentTime, in.audioLanesHeight);
    layout.playheadHead = head.head;
    layout.playheadLine = head.line;

    addLegendAndReadout(layout, in);
    return layout;
}

// The line starts at the bottom of the head. With lanes, it runs the lanes' height plus
// kPlayheadLineBeyondLanes, but never shorter than kPlayheadLineWithoutLanes.
TimelineLayout::Playhead TimelineLayout::playhead(const TimelineScale& scale, double time,
                                                  std::optional<int> audioLanesHeight) {
    const double x = scale.x(time);
    Playhead playhead;
    playhead.head = QRectF(x - kPlayheadHeadWidth / 2, kPlayheadTop, kPlayheadHeadWidth, kPlayheadHeadHeight);
    const double lineLength = audioLanesHeight
                                  ? std::max(*audioLanesHeight + kPlayheadLineBeyondLanes, kPlayheadLineWithoutLanes)
                                  : kPlayheadLineWithoutLanes;
    playhead.line = QRectF(x - kPlayheadLineWidth / 2, playhead.head.bottom(), kPlayheadLineWidth, lineLength);
    return playhead;
}

TimelineLayout::Hit TimelineLayout::hitAt(QPointF point) const {
    // The end handle is tested first, so it wins where the two handles overlap on a very short
    // trim.
    if (trimEndHandle.rect.contains(point))
        return {HitTarget::trimEnd, -1};
    if (trimStartHandle.rect.contains(point))
        return {HitTarget::trimStart, -1};
    // Markers are tested from the last added to the first. A marker that takes no clicks is passed
    // over, so a press on it can still reach the band.
    for (int i = int(markers.size()) - 1; i >= 0; --i)
        if (markers[std::size_t(i)].takesClicks() && markers[std::size_t(i)].contains(point))
            return {HitTarget::marker, i};
    if (band.contains(point))
        return {HitTarget::band, -1};
    // Outside the handles, the markers and the band, the default Hit is returned.
    return {};
}

std::optional<QString> TimelineLayout::tooltipAt(QPointF point) const {
    if (trimEndHandle.rect.contains(point))
        return trimEndHandle.tooltip;
    if (trimStartHandle.rect.contains(point))
        return trimStartHandle.tooltip;
    // Unlike hitAt, any marker gives its tooltip, whether or not it takes clicks.
    for (auto marker = markers.rbegin(); marker != markers.rend(); ++marker)
        if (marker->contains(point))
            return marker->tooltip;
    // Removed-range tooltips are found only inside the band and only when no handle or marker
    // matched; the last range added wins.
    if (!band.contains(point))
        return std::nullopt;
    for (auto range = removedRanges.rbegin(); range != removedRanges.rend(); ++range)
        if (range->rect.contains(point))
            return range->tooltip;
    return std::nullopt;
}

}  // namespace rendivo

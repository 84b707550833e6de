/*
 * Turns a built project into the VideoComposition the compositor draws. Clicks and zoom markers
 * outside the cuts are mapped to output time and the screen canvas, and ZoomEngine plans the zoom
 * from them. The zoom and the project's edit settings fill one RenderPlan, which one
 * TutorialCompositionInstruction carries over the built duration. The same file holds the
 * time-range arithmetic and the lookups that find the instruction and the plan for a frame.
 */
#include "render/VideoComposition.h"

#include "render/CompositionBuilder.h"
#include "render/ZoomEngine.h"

namespace rendivo {

namespace {

struct ZoomPlace {
    double time;
    NormalizedPoint point;
};

// Where a recorded moment goes for the zoom: to its output time and onto the
// canvas; none when a cut removed it (a cut holds its start, not its end).
std::optional<ZoomPlace> zoomPlace(const CutTimeline& timeline, const std::vector<CaptureSourceChange>& sources,
                                   double t, NormalizedPoint recorded, QSizeF canvas) {
    // The range is half open: with a cut from 2 to 5, moments at 2 and 4.9 are dropped, while one
    // at 5 is kept.
    for (const TimelineCut& cut : timeline.cuts())
        if (cut.start <= t && t < cut.end)
            return std::nullopt;
    // The canvas point is found with the recorded time t, before any conversion; only the returned
    // time is moved to output time.
    const QPointF p = CompositionBuilder::canvasPoint(sources, QPointF(recorded.x, recorded.y), t, canvas);
    return ZoomPlace{timeline.outputTime(t), NormalizedPoint{p.x(), p.y()}};
}

}  // namespace

MediaTime CompositionTimeRange::end() const {
    // The duration is brought to the start's timescale so the two values can be added, e.g. start
    // 0/600 and duration 1/30 give an end of 20/600.
    const MediaTime d = duration.convertedTo(start.timescale);
    return MediaTime{start.value + d.value, start.timescale};
}

TutorialCompositionInstruction::TutorialCompositionInstruction(CompositionTimeRange timeRange, RenderPlan plan)
    : m_timeRange(timeRange), m_plan(std::move(plan)) {
    m_requiredSourceTrackIDs.push_back(m_plan.screenTrackID);
    if (m_plan.cameraTrackID)
        m_requiredSourceTrackIDs.push_back(*m_plan.cameraTrackID);
    if (m_plan.whiteboardTrackID)
        m_requiredSourceTrackIDs.push_back(*m_plan.whiteboardTrackID);
}

const VideoCompositionInstruction* VideoComposition::instruction(MediaTime time) const {
    // Instructions are tried in order and null entries are skipped; any time no range holds,
    // before the start as well as past the end, falls back to the last one.
    for (const auto& candidate : instructions)
        if (candidate && candidate->timeRange().contains(time))
            return candidate.get();
    return instructions.empty() ? nullptr : instructions.back().get();
}

const RenderPlan* VideoComposition::plan() const {
    if (instructions.empty())
        return nullptr;
    // Only the first instruction is looked at; dynamic_cast yields null for another type, so such
    // a composition gives no plan.
    const auto* ours = dynamic_cast<const TutorialCompositionInstruction*>(instructions.front().get());
    return ours ? &ours->plan() : nullptr;
}

MediaTime frameDurationFor(int frameRate) {
    // Rates of 0 or below take the first branch too, so the timescale never becomes 0 or negative:
    // 30 gives 1/30, 0 gives 1/1.
    return frameRate < 2 ? MediaTime{1, 1} : MediaTime{1, frameRate};
}

VideoComposition videoComposition(const BuiltComposition& built, const RecordingProject& project,
                                  const RecordingEvents& events, int frameRate, bool captions,
                                  const std::optional<LiveAnnotationDocument>& annotations, double renderWidth,
                                  double renderHeight) {
    const QSizeF canvas(project.source.pixelWidth, project.source.pixelHeight);
    const std::vector<CaptureSourceChange> sources = project.sourceTimeline();
    const CutTimeline& timeline = built.timeline;

    // The zoom runs on the edited timeline and the canvas; the plan keeps the
    // events as recorded.
    std::vector<ClickEvent> clicks;
    // Clicks inside a cut are dropped; the rest keep every other field and only get output time
    // and canvas position.
    for (const ClickEvent& click : events.clicks) {
        if (const auto place = zoomPlace(timeline, sources, click.t, NormalizedPoint{click.x, click.y}, canvas)) {
            ClickEvent moved = click;
            moved.t = place->time;
            moved.x = place->point.x;
            moved.y = place->point.y;
            clicks.push_back(moved);
        }
    }
    std::vector<ZoomMarker> markers;
    for (const ZoomMarker& marker : project.zoomMarkers) {
        if (const auto place = zoomPlace(timeline, sources, marker.time, marker.center, canvas)) {
            ZoomMarker moved = marker;
            moved.time = place->time;
            moved.center = place->point;
            markers.push_back(moved);
        }
    }
    // The zoom is planned over this edited length, and ZoomEngine drops focuses that fall outside
    // it.
    const double outputDuration = timeline.outputDuration();

    RenderPlan plan;
    plan.outputSize = QSizeF(renderWidth, renderHeight);
    plan.screenTrackID = built.screenTrackID;
    plan.cameraTrackID = built.cameraTrackID;
    plan.whiteboardTrackID = built.whiteboardTrackID;
    plan.webcam = project.edit.webcam;
    plan.whiteboard = project.edit.whiteboard;
    plan.cursor = project.edit.cursor;
    plan.keyboard = project.edit.keyboardOverlay;
    plan.captionSettings = project.edit.captions;
    // Captions are drawn only when the caller asks for them and the project's caption settings
    // enable them.
    plan.renderCaptions = captions && project.edit.captions.enabled;
    plan.zoom = ZoomEngine::timeline(clicks, markers, project.edit.zoom, outputDuration);
    plan.events = events;
    if (project.captions)
        plan.captions = project.captions->segments;
    plan.cameraInitiallyOn = true;
    plan.cursorHighlightInitiallyOn = true;
    plan.timeline = timeline;
    plan.sources = sources;
    plan.sourceSettings = project.edit.sources;
    plan.annotations = annotations;
    plan.annotationSettings = project.edit.annotations;

    VideoComposition composition;
    composition.renderSize = plan.outputSize;
    composition.frameDuration = frameDurationFor(frameRate);
    // The one range starts at zero and spans built.duration seconds, so instruction() finds it for
    // every frame time inside that length.
    const CompositionTimeRange range{MediaTime{0, Composition::kTimescale},
                                     MediaTime::fromSeconds(built.duration, Composition::kTimescale)};
    composition.instructions.push_back(std::make_shared<TutorialCompositionInstruction>(range, std::move(plan)));
    return composition;
}

}  // namespace rendivo

/*
 * Builds TimelineLayout values from plain editor state held in TimelineState, then checks the
 * geometry, paint roles, legend, readouts, tooltips and hit targets they hold. Each layout() call
 * fills a TimelineInputs with addresses of the state's members and the trim range TrimRules
 * derives from the project. TimelineLayout::make then turns these into rectangles for a 1032 × 140
 * view, so each test edits the state first and lays out afterwards. Positions are checked against
 * layout.scale.x or against numbers worked out from a 1000 px axis starting at x = 16. Readouts
 * and legend labels are compared as exact strings.
 */
#include "editor/TrimRules.h"
#include "editor_ui/TimelineLayout.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "render/ZoomTimeline.h"

#include <gtest/gtest.h>

#include <functional>

namespace rendivo::test {
namespace {

// A view 1032 px wide: an axis of 1000 px behind 16 px of padding.
constexpr double kLayoutViewWidth = 1032;
constexpr double kLayoutPadding = 16;
// Width of each trim handle. The start handle ends at its edge and the end handle begins at its
// edge, as the 10–90 s trim below shows.
constexpr double kLayoutHandleWidth = 10;

// What the timeline reads of an editor, held as plain values.
struct TimelineState {
    // project, events, annotations and zoom are passed to the inputs by address, so the state must
    // stay alive while layout() reads them.
    RecordingProject project;
    RecordingEvents events;
    // The inputs get a pointer to this optional itself, so both "no document" and an empty
    // document reach the layout.
    std::optional<LiveAnnotationDocument> annotations;
    ZoomTimeline zoom;
    std::optional<TimeRange> selection;
    double currentTime = 0;
    std::optional<QUuid> selectedAnnotation;
    // Left empty, the view has no audio lanes; a value adds a lanes rect below the band.
    std::optional<int> lanesHeight;

    // Each state gets a fresh project id and its duration. Everything else starts empty, with the
    // time at 0.
    explicit TimelineState(double duration) {
        project.id = QUuid::createUuid();
        project.duration = duration;
    }

    // The trim range is derived from the project on every call, so edits to edit.trimStart or
    // trimEnd take effect at the next layout(). The height stays 140 while the width may vary.
    TimelineLayout layout(double viewWidth = kLayoutViewWidth) const {
        TimelineInputs in;
        in.project = &project;
        in.trim = TrimRules::range(project);
        in.currentTime = currentTime;
        in.selectedRange = selection;
        in.events = &events;
        in.annotations = &annotations;
        in.selectedAnnotationID = selectedAnnotation;
        in.zoomTimeline = &zoom;
        in.audioLanesHeight = lanesHeight;
        return TimelineLayout::make(in, QSizeF(viewWidth, 140), kLayoutPadding, kLayoutHandleWidth);
    }
};

// A cut is a pause unless another kind is given.
TimelineCut layoutCut(double start, double end, TimelineCut::Kind kind = TimelineCut::Kind::pause) {
    TimelineCut cut;
    cut.start = start;
    cut.end = end;
    cut.kind = kind;
    return cut;
}

// A retake section runs from sectionStart to time, with the given decision.
RetakeMarker retakeAt(double sectionStart, double time, RetakeMarker::Decision decision) {
    RetakeMarker marker;
    marker.kind = RetakeMarker::Kind::retake;
    marker.sectionStart = sectionStart;
    marker.time = time;
    marker.decision = decision;
    return marker;
}

// Labels in the order the legend lists them.
std::vector<QString> legendLabels(const TimelineLayout& layout) {
    std::vector<QString> labels;
    for (const TimelineLayout::LegendItem& item : layout.legend)
        labels.push_back(item.label);
    return labels;
}

// Returns the first marker of that kind or nullptr. The pointer points into layout.markers and
// lives only as long as layout.
const TimelineLayout::Marker* firstMarker(const TimelineLayout& layout, TimelineLayout::Marker::Kind kind) {
    for (const TimelineLayout::Marker& marker : layout.markers)
        if (marker.kind == kind)
            return &marker;
    return nullptr;
}

TEST(TimelineLayoutBandTest, RemovedRangesKeepAVisibleWidthOrVanishWithTheCutTimeline) {
    TimelineState state(3600);
    // On a 1000 px axis an hour is about 0.28 px a second. The 1 ms cut is widened to 2 px, the
    // 0.4 ms one is left out, and the 60 s cut keeps its true width from x(100) to x(160).
    state.project.edit.cuts = {layoutCut(10, 10.001), layoutCut(20, 20.0004), layoutCut(100, 160)};
    const TimelineLayout layout = state.layout();
    ASSERT_EQ(layout.removedRanges.size(), 2u) << "the 0.4 ms cut is dropped";
    EXPECT_DOUBLE_EQ(layout.removedRanges[0].rect.width(), 2);
    EXPECT_EQ(layout.removedRanges[0].rect.top(), TimelineLayout::kBandTop);
    EXPECT_EQ(layout.removedRanges[0].rect.height(), TimelineLayout::kBandHeight);
    EXPECT_EQ(layout.removedRanges[0].paint.role, TimelinePaint::Role::orange);
    EXPECT_DOUBLE_EQ(layout.removedRanges[1].rect.left(), layout.scale.x(100));
    EXPECT_DOUBLE_EQ(layout.removedRanges[1].rect.width(), layout.scale.x(160) - layout.scale.x(100));
    // The readout counts only the two cuts that are drawn.
    EXPECT_TRUE(layout.trimReadout.contains(QStringLiteral(" · 2 cuts · "))) << layout.trimReadout.toStdString();
}

TEST(TimelineLayoutBandTest, RetakesByDecision) {
    // A retake decided for the new take removes its old section, 10 to 20 s, as a red range and
    // draws no tints. Its icon sits below the band.
    TimelineState decided(60);
    decided.project.retakes = {retakeAt(10, 20, RetakeMarker::Decision::useNewTake)};
    const TimelineLayout used = decided.layout();
    ASSERT_EQ(used.removedRanges.size(), 1u);
    EXPECT_EQ(used.removedRanges[0].kind, TimelineCut::Kind::retake);
    EXPECT_EQ(used.removedRanges[0].paint.role, TimelinePaint::Role::red);
    EXPECT_DOUBLE_EQ(used.removedRanges[0].rect.left(), used.scale.x(10));
    EXPECT_DOUBLE_EQ(used.removedRanges[0].rect.right(), used.scale.x(20));
    EXPECT_TRUE(used.retakeTints.empty());
    const TimelineLayout::Marker* icon = firstMarker(used, TimelineLayout::Marker::Kind::retake);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->rect.top(), TimelineLayout::kBelowBandTop);
    EXPECT_EQ(icon->symbol, QStringLiteral("arrow.triangle.2.circlepath"));
    EXPECT_EQ(icon->tooltip, QStringLiteral("Retake (Using new take)"));

    // An undecided retake removes nothing and tints instead: red at 0.22 over the old take from 10
    // to 20 s, and green at 0.18 over the new one from 20 s to the 60 s end.
    TimelineState pending(60);
    pending.project.retakes = {retakeAt(10, 20, RetakeMarker::Decision::pending)};
    const TimelineLayout tinted = pending.layout();
    EXPECT_TRUE(tinted.removedRanges.empty());
    ASSERT_EQ(tinted.retakeTints.size(), 2u);
    EXPECT_EQ(tinted.retakeTints[0].paint, (TimelinePaint{TimelinePaint::Role::red, 0.22, {}}));
    EXPECT_DOUBLE_EQ(tinted.retakeTints[0].rect.left(), tinted.scale.x(10));
    EXPECT_DOUBLE_EQ(tinted.retakeTints[0].rect.right(), tinted.scale.x(20));
    EXPECT_EQ(tinted.retakeTints[1].paint, (TimelinePaint{TimelinePaint::Role::green, 0.18, {}}));
    EXPECT_DOUBLE_EQ(tinted.retakeTints[1].rect.left(), tinted.scale.x(20));
    EXPECT_DOUBLE_EQ(tinted.retakeTints[1].rect.right(), tinted.scale.x(60)) << "the new take runs to the end";
}

TEST(TimelineLayoutBandTest, TrimDarkeningSelectionAndZoomBands) {
    TimelineState state(100);
    // Without trim points nothing is darkened.
    EXPECT_TRUE(state.layout().outsideTrim.empty()) << "the whole recording kept";

    state.project.edit.trimStart = 10;
    state.project.edit.trimEnd = 90;
    // Trim 10–90 s gives x(10) = 116 and x(90) = 916. The darkened rects run 16–116 and 916–1016
    // across the band, which starts at y 26 and is 56 high. The start handle sits just left of 116
    // and the end handle just right of 916.
    const TimelineLayout trimmed = state.layout();
    ASSERT_EQ(trimmed.outsideTrim.size(), 2u);
    EXPECT_EQ(trimmed.outsideTrim[0], QRectF(16, 26, 100, 56));
    EXPECT_EQ(trimmed.outsideTrim[1], QRectF(916, 26, 100, 56));
    EXPECT_EQ(trimmed.trimStartHandle.rect, QRectF(106, 26, 10, 56));
    EXPECT_EQ(trimmed.trimEndHandle.rect, QRectF(916, 26, 10, 56));

    TimelineState hour(3600);
    // A 0.05 s selection on an hour is about 0.014 px wide and is widened to 1 px.
    hour.selection = TimeRange{100, 100.05};
    ASSERT_TRUE(hour.layout().selection);
    EXPECT_DOUBLE_EQ(hour.layout().selection->width(), 1);

    // Zoom segments hold edited times: behind a 10 s cut they lie 10 s later.
    TimelineState zoomed(100);
    // The first segment, edited 20–30 s, lies past the 5–15 s cut at source 30–40 s. That puts it
    // at x = 316, 100 px wide, in the row from y 68 to 76.
    zoomed.project.edit.cuts = {layoutCut(5, 15)};
    zoomed.zoom.appendSegment({20, 30, true});
    // The zero-length segment still gets 2 px. The segment with the false flag is painted gray,
    // while the one with the true flag gets primary at 0.55.
    zoomed.zoom.appendSegment({40, 40, false});
    const TimelineLayout bands = zoomed.layout();
    ASSERT_EQ(bands.zoomBands.size(), 2u);
    EXPECT_EQ(bands.zoomBands[0].rect, QRectF(316, 68, 100, 8));
    EXPECT_EQ(bands.zoomBands[0].paint, (TimelinePaint{TimelinePaint::Role::primary, 0.55, {}}));
    EXPECT_DOUBLE_EQ(bands.zoomBands[1].rect.width(), 2);
    EXPECT_EQ(bands.zoomBands[1].paint.role, TimelinePaint::Role::gray);
}

TEST(TimelineLayoutBandTest, ClicksSitAboveTheMiddleLine) {
    // Two clicks at the same time each get a rect: a 5 × 5 square centred on x(50) = 516, 16 px
    // above the band's middle at y 54 (26 + 56 / 2).
    TimelineState state(100);
    ClickEvent click;
    click.t = 50;
    state.events.clicks = {click, click};
    const TimelineLayout layout = state.layout();
    ASSERT_EQ(layout.clicks.size(), 2u);
    EXPECT_EQ(layout.clicks[0], QRectF(516 - 2.5, 54 - 16 - 2.5, 5, 5));
}

// One legend case holds a change made to a fresh 245 s state, the labels expected after the four
// fixed ones, and the expected range and trim readouts.
struct LegendCase {
    const char* name;
    std::function<void(TimelineState&)> change;
    std::vector<QString> extraLegend;  // after "Click", "Auto zoom", "Manual zoom", "Chapter"
    std::optional<QString> range;
    QString trim;
};

TEST(TimelineLayoutLegendTest, LegendAndReadoutOfA245SecondRecording) {
    // 245 s reads as 4:05.
    const QString plainTrim = QStringLiteral("Trim: 0:00 – 4:05 (4:05)");
    // Helpers that make a source change or a scene change at a time. The cases capture them by
    // reference.
    const auto source = [](double t) {
        CaptureSourceChange change;
        change.t = t;
        return change;
    };
    const auto scene = [](double t) {
        SceneChangeEvent change;
        change.t = t;
        return change;
    };
    // A 3–5 s cut adds Removed, and the export of 245 − 2 = 243 s reads 4:03. A selection reads to
    // tenths. Trim 5–65.5 s reads 0:05 – 1:05 with a length of 1:00. A second source adds Source
    // change, and a document with one clear adds Annotation. A scene change at 0.2 s alone adds
    // nothing, while one more at 3 s adds Scene.
    const LegendCase cases[] = {
        {"nothing", [](TimelineState&) {}, {}, std::nullopt, plainTrim},
        {"a pause cut",
         [](TimelineState& s) { s.project.edit.cuts = {layoutCut(3, 5)}; },
         {QStringLiteral("Removed")},
         std::nullopt,
         QStringLiteral("Trim: 0:00 – 4:05 · 1 cuts · exports 4:03")},
        {"a selection",
         [](TimelineState& s) { s.selection = TimeRange{10.0, 13.2}; },
         {},
         QStringLiteral("Range: 0:10.0 – 0:13.2"),
         plainTrim},
        {"a trim",
         [](TimelineState& s) {
             s.project.edit.trimStart = 5;
             s.project.edit.trimEnd = 65.5;
         },
         {},
         std::nullopt,
         QStringLiteral("Trim: 0:05 – 1:05 (1:00)")},
        {"one source", [&](TimelineState& s) { s.project.sources = {source(0)}; }, {}, std::nullopt, plainTrim},
        {"two sources",
         [&](TimelineState& s) { s.project.sources = {source(0), source(30)}; },
         {QStringLiteral("Source change")},
         std::nullopt,
         plainTrim},
        {"an empty annotation document",
         [](TimelineState& s) { s.annotations = LiveAnnotationDocument{}; },
         {},
         std::nullopt,
         plainTrim},
        {"a document with one clear",
         [](TimelineState& s) { s.annotations = LiveAnnotationDocument{1, {}, {LiveAnnotationClear{}}}; },
         {QStringLiteral("Annotation")},
         std::nullopt,
         plainTrim},
        {"a scene change at 0.2 s only", [&](TimelineState& s) { s.events.sceneChanges = {scene(0.2)}; }, {},
         std::nullopt, plainTrim},
        {"scene changes at 0.2 s and 3 s",
         [&](TimelineState& s) { s.events.sceneChanges = {scene(0.2), scene(3)}; },
         {QStringLiteral("Scene")},
         std::nullopt,
         plainTrim},
    };
    for (const LegendCase& c : cases) {
        // Each case starts from a fresh 245 s state, so no change carries over.
        TimelineState state(245);
        c.change(state);
        const TimelineLayout layout = state.layout();
        // These four labels lead the legend in every case.
        std::vector<QString> expected{QStringLiteral("Click"), QStringLiteral("Auto zoom"),
                                      QStringLiteral("Manual zoom"), QStringLiteral("Chapter")};
        expected.insert(expected.end(), c.extraLegend.begin(), c.extraLegend.end());
        EXPECT_EQ(legendLabels(layout), expected) << c.name;
        EXPECT_EQ(layout.rangeReadout, c.range) << c.name;
        EXPECT_EQ(layout.trimReadout, c.trim) << c.name;
    }
}

TEST(TimelineLayoutLegendTest, FirstSourceAndEarlySceneGetNoMarker) {
    // A source change left at its default time and a scene change at 0.2 s give no marker.
    TimelineState state(245);
    CaptureSourceChange first;
    state.project.sources = {first};
    SceneChangeEvent early;
    early.t = 0.2;
    state.events.sceneChanges = {early};
    TimelineLayout layout = state.layout();
    EXPECT_TRUE(layout.sourceMarkers.empty());
    EXPECT_TRUE(layout.sceneMarkers.empty());

    // A source at 100 s and a scene at 12 s each give one marker. The source icon's left edge is 7
    // px before x(100) at y 19, and the scene marker starts at x(12) on the band top at y 26.
    CaptureSourceChange later;
    later.t = 100;
    state.project.sources.push_back(later);
    SceneChangeEvent scene;
    scene.t = 12;
    state.events.sceneChanges.push_back(scene);
    layout = state.layout();
    ASSERT_EQ(layout.sourceMarkers.size(), 1u);
    // The marker's cluster takes the id of the change it was made from.
    EXPECT_EQ(layout.sourceMarkers[0].cluster.id, later.id);
    EXPECT_EQ(layout.sourceMarkers[0].topLeft, QPointF(layout.scale.x(100) - 7, 19));
    ASSERT_EQ(layout.sceneMarkers.size(), 1u);
    EXPECT_EQ(layout.sceneMarkers[0].topLeft, QPointF(layout.scale.x(12), 26));
}

TEST(TimelineLayoutMarkerTest, TooltipsFoundByHitTest) {
    TimelineState state(245);
    // One of each marker kind, plus a 20–230 s trim so the handles sit away from the recording's
    // ends.
    state.project.edit.cuts = {layoutCut(3, 5)};
    Chapter chapter;
    chapter.time = 60;
    chapter.title = QStringLiteral("Intro");
    state.project.chapters = {chapter};
    RetakeMarker pending = retakeAt(100, 110, RetakeMarker::Decision::pending);
    RetakeMarker both = retakeAt(120, 130, RetakeMarker::Decision::keepBoth);
    RetakeMarker mistake;
    mistake.kind = RetakeMarker::Kind::mistake;
    mistake.time = 150;
    state.project.retakes = {pending, both, mistake};
    ZoomMarker zoom;
    zoom.time = 200;
    state.project.zoomMarkers = {zoom};
    LiveAnnotationItem item;
    item.t = 3;
    LiveAnnotationClear clear;
    clear.t = 30;
    state.annotations = LiveAnnotationDocument{1, {item}, {clear}};
    state.project.edit.trimStart = 20;
    state.project.edit.trimEnd = 230;
    const TimelineLayout layout = state.layout();
    const TimelineScale& s = layout.scale;

    struct Case {
        const char* name;
        QPointF point;
        std::optional<QString> tooltip;
    };
    // Rows by y: 10 is the ruler, 20 the chapter icons, 30 the annotation marks over the top of
    // the band, 50–70 the band, and 95 the icons below it. The annotation at 3 s wins over the 3–5
    // s cut it overlaps, and each handle answers 5 px outside its edge.
    const Case cases[] = {
        {"pause cut", {s.x(4), 70}, QStringLiteral("Pause removed: 0:03 – 0:05")},
        {"annotation item over the cut", {s.x(3), 30}, QStringLiteral("0:03  annotation")},
        {"annotation clear", {s.x(30), 30}, QStringLiteral("0:30  annotations cleared")},
        {"pending retake", {s.x(110), 95}, QStringLiteral("Retake (Undecided)")},
        {"kept both", {s.x(130), 95}, QStringLiteral("Retake (Keeping both)")},
        {"mistake", {s.x(150), 95}, QStringLiteral("Mistake")},
        {"zoom marker", {s.x(200), 95}, QStringLiteral("Zoom marker")},
        {"chapter icon", {s.x(60), 20}, QStringLiteral("Intro")},
        {"chapter line in the band", {s.x(60), 60}, QStringLiteral("Intro")},
        {"start handle", {s.x(20) - 5, 50}, QStringLiteral("Drag to trim the beginning")},
        {"end handle", {s.x(230) + 5, 50}, QStringLiteral("Drag to trim the end")},
        {"plain band", {s.x(80), 70}, std::nullopt},
        {"ruler", {s.x(80), 10}, std::nullopt},
    };
    // tooltipAt gives nothing where no element has a tooltip, as on the plain band and the ruler.
    for (const Case& c : cases)
        EXPECT_EQ(layout.tooltipAt(c.point), c.tooltip) << c.name;
}

TEST(TimelineLayoutMarkerTest, PressesGoToHandlesAndMarkersBeforeTheBand) {
    TimelineState state(100);
    // Trim start is 50 with no trim end, so the end handle sits at the 100 s end.
    state.project.edit.trimStart = 50;
    Chapter chapter;
    chapter.time = 80;
    state.project.chapters = {chapter};
    LiveAnnotationClear clear;
    clear.t = 20;
    state.annotations = LiveAnnotationDocument{1, {}, {clear}};
    state.selection = TimeRange{10, 40};
    state.currentTime = 30;
    const TimelineLayout layout = state.layout();
    const TimelineScale& s = layout.scale;
    using Target = TimelineLayout::HitTarget;
    // Handles and markers take presses over the band. The chapter's line at 80 s takes the press
    // at y 70 and reports its index into markers.
    EXPECT_EQ(layout.hitAt({s.x(50) - 3, 60}).target, Target::trimStart) << "the handle lies over the band";
    EXPECT_EQ(layout.hitAt({s.x(100) + 3, 60}).target, Target::trimEnd);
    const TimelineLayout::Hit chapterHit = layout.hitAt({s.x(80), 70});
    EXPECT_EQ(chapterHit.target, Target::marker);
    EXPECT_EQ(layout.markers[std::size_t(chapterHit.marker)].kind, TimelineLayout::Marker::Kind::chapter);
    EXPECT_EQ(layout.hitAt({s.x(20), 30}).target, Target::band) << "a clear lets the press through";
    EXPECT_EQ(layout.hitAt({s.x(30), 50}).target, Target::band) << "so do the selection and the playhead";
    EXPECT_EQ(layout.hitAt({s.x(30), 10}).target, Target::none) << "the ruler takes no press";
}

TEST(TimelineLayoutMarkerTest, AnnotationMarkersFollowTheSwitchAndTheSelection) {
    TimelineState state(100);
    LiveAnnotationItem red;
    red.t = 10;
    // The red item shows its own colour at 0.85 opacity. The chosen item is selected and drawn in
    // accent at full opacity.
    red.color = {1, 0, 0};
    LiveAnnotationItem chosen;
    chosen.t = 20;
    state.annotations = LiveAnnotationDocument{1, {red, chosen}, {}};
    state.selectedAnnotation = chosen.id;
    TimelineLayout layout = state.layout();
    ASSERT_EQ(layout.markers.size(), 2u);
    // Each annotation mark is 3 × 7 at y 28, centred on x(t).
    EXPECT_EQ(layout.markers[0].rect, QRectF(state.layout().scale.x(10) - 1.5, 28, 3, 7));
    EXPECT_EQ(layout.markers[0].paint.role, TimelinePaint::Role::custom);
    EXPECT_EQ(layout.markers[0].paint.custom, QColor(255, 0, 0));
    EXPECT_EQ(layout.markers[0].paint.opacity, 0.85);
    EXPECT_EQ(layout.markers[1].paint, (TimelinePaint{TimelinePaint::Role::accent, 1, {}}));
    EXPECT_EQ(layout.markers[1].annotationID, chosen.id);
    // A mark seeks 0.05 s past its item's time, so 20 becomes 20.05.
    EXPECT_DOUBLE_EQ(layout.markers[1].seekTime, 20.05);

    // Turning annotations off hides the marks, but the document still adds Annotation to the
    // legend.
    state.project.edit.annotations.enabled = false;
    layout = state.layout();
    EXPECT_TRUE(layout.markers.empty());
    EXPECT_EQ(legendLabels(layout).back(), QStringLiteral("Annotation")) << "the legend still names them";
}

TEST(TimelineLayoutMarkerTest, PlayheadReachesTheBottomOfTheLastLane) {
    TimelineState state(100);
    // At 25 s, x = 266. The head is 12 × 8 centred there from y 14, and the 2 px line runs from y
    // 22 down 92 px to y 114.
    state.currentTime = 25;
    TimelineLayout layout = state.layout();
    EXPECT_EQ(layout.playheadHead, QRectF(266 - 6, 14, 12, 8));
    EXPECT_EQ(layout.playheadLine, QRectF(265, 22, 2, 92));
    EXPECT_FALSE(layout.audioLanes);

    // Lanes of 96 px start at 106 and end at 202, so the line now ends at 202 = 22 + 180.
    state.lanesHeight = 96;
    layout = state.layout();
    EXPECT_EQ(layout.playheadLine.height(), 180);
    ASSERT_TRUE(layout.audioLanes);
    EXPECT_EQ(layout.playheadLine.bottom(), layout.audioLanes->bottom());
    EXPECT_EQ(layout.audioLanes->top(), 106);

    // Lanes of 4 px would end at 110, above 114, so the line keeps its 92 px.
    state.lanesHeight = 4;
    EXPECT_EQ(state.layout().playheadLine.height(), 92) << "never shorter than without lanes";
}

}  // namespace
}  // namespace rendivo::test

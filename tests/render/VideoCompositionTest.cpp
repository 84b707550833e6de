/*
 * Tests videoComposition, which turns a built composition, the project and its recorded events
 * into a composition holding one TutorialCompositionInstruction whose plan drives the frames. The
 * fixture describes a 20 s, 30 fps, 1920 × 1080 project with an empty Composition; setCuts
 * rebuilds the cut timeline and the built duration from it. Tests check the tracks asked for,
 * frame duration, how clicks and markers move through cuts and into fitted sources, and which edit
 * settings reach the plan.
 */
#include "render/VideoComposition.h"

#include "render/ZoomEngine.h"

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Each call gets a new random id; tests build fresh clicks for the expected zoom rather than
// reusing the recorded ones.
ClickEvent clickAt(double t, double x = 0.5, double y = 0.5) {
    ClickEvent click;
    click.id = QUuid::createUuid();
    click.t = t;
    click.x = x;
    click.y = y;
    return click;
}

ZoomMarker markerAt(double time, NormalizedPoint center) {
    ZoomMarker marker;
    marker.id = QUuid::createUuid();
    marker.time = time;
    marker.center = center;
    return marker;
}

CaptureSourceChange sourceAt(double t, int width, int height, const QString& file) {
    CaptureSourceChange change;
    change.t = t;
    change.pixelWidth = width;
    change.pixelHeight = height;
    change.file = file;
    return change;
}

class VideoCompositionTest : public ::testing::Test {
protected:
    VideoCompositionTest() {
        project.source.pixelWidth = 1920;
        project.source.pixelHeight = 1080;
        project.source.frameRate = 30;
        project.duration = 20;
        project.media.screen = QStringLiteral("screen.mov");
        built.composition = std::make_shared<Composition>();
        setCuts({});
    }

    // Output duration is the project's 20 s less the total cut length, so call this again after
    // changing the duration.
    void setCuts(std::vector<TimelineCut> cuts) {
        built.timeline = CutTimeline(std::move(cuts), project.duration);
        built.duration = built.timeline.outputDuration();
    }

    VideoComposition make(int frameRate = 30, bool captions = true) {
        return videoComposition(built, project, events, frameRate, captions, std::nullopt, 1920, 1080);
    }

    // Expects exactly one instruction; the reference dynamic_cast throws std::bad_cast if it is of
    // another kind.
    const TutorialCompositionInstruction& instructionOf(const VideoComposition& composition) {
        EXPECT_EQ(composition.instructions.size(), 1u);
        return dynamic_cast<const TutorialCompositionInstruction&>(*composition.instructions.front());
    }

    // The zoom the plan should hold for clicks and markers already on the
    // edited timeline and the canvas.
    ZoomTimeline expectedZoom(const std::vector<ClickEvent>& clicks, const std::vector<ZoomMarker>& markers) {
        // Built by the engine itself from already-mapped clicks and markers, so tests check the
        // mapping, not the engine's keyframes.
        return ZoomEngine::timeline(clicks, markers, project.edit.zoom, built.timeline.outputDuration());
    }

    RecordingProject project;
    BuiltComposition built;
    RecordingEvents events;
};

// Track 1 alone without camera and whiteboard; the range runs from 0 over 12000 / 600 = 20 s, the
// whole uncut project.
TEST_F(VideoCompositionTest, InstructionCoversTheCompositionAndAsksOnlyForTheTracksItHas) {
    {
        const VideoComposition composition = make();
        const auto& instruction = instructionOf(composition);
        EXPECT_EQ(instruction.requiredSourceTrackIDs(), std::vector<std::int32_t>{1});
        EXPECT_FALSE(instruction.enablePostProcessing());
        EXPECT_TRUE(instruction.containsTweening());
        EXPECT_EQ(instruction.passthroughTrackID(), 0);
        EXPECT_EQ(instruction.timeRange().start, MediaTime(0, 600));
        EXPECT_EQ(instruction.timeRange().duration, MediaTime(20 * 600, 600));
        EXPECT_EQ(composition.renderSize, QSizeF(1920, 1080));
    }
    built.cameraTrackID = BuiltComposition::kCameraTrackID;
    built.whiteboardTrackID = BuiltComposition::kWhiteboardTrackID;
    const VideoComposition composition = make();
    EXPECT_EQ(instructionOf(composition).requiredSourceTrackIDs(), (std::vector<std::int32_t>{1, 2, 5}));
}

// Rates 0 and 1 give one second; higher rates give 1 / rate.
TEST_F(VideoCompositionTest, FrameDurationFollowsTheRateWithOneSecondBelowTwo) {
    struct Case {
        int frameRate;
        MediaTime expected;
    };
    for (const Case& c : {Case{0, MediaTime{1, 1}}, Case{1, MediaTime{1, 1}}, Case{2, MediaTime{1, 2}},
                          Case{30, MediaTime{1, 30}}, Case{60, MediaTime{1, 60}}}) {
        const VideoComposition composition = make(c.frameRate);
        EXPECT_EQ(composition.frameDuration, c.expected) << c.frameRate;
        // Checked on its own so an equal time on another timescale, such as 15 / 30 for 1 / 2,
        // fails.
        EXPECT_EQ(composition.frameDuration.timescale, c.expected.timescale) << c.frameRate;
    }
}

TEST_F(VideoCompositionTest, WithoutClicksOrMarkersTheZoomIsEmpty) {
    EXPECT_EQ(instructionOf(make()).plan().zoom, ZoomTimeline::empty());
}

// Cutting 4–6 drops the click at 5 and the marker at the cut's start, 4. Then the click at 6 lands
// at output 4, the marker at 5.5 is dropped and the one at 12 moves to 10.
TEST_F(VideoCompositionTest, ClicksAndMarkersInsideACutAreDroppedAndOthersMoveToOutputTime) {
    TimelineCut cut;
    cut.start = 4;
    cut.end = 6;
    setCuts({cut});

    events.clicks = {clickAt(5)};
    project.zoomMarkers = {markerAt(4, {0.5, 0.5})};
    EXPECT_EQ(instructionOf(make()).plan().zoom, ZoomTimeline::empty()) << "nothing outside the cut";

    // Exactly at the cut's end: kept, at the output time where the cut was.
    events.clicks = {clickAt(5), clickAt(6, 0.25, 0.75)};
    project.zoomMarkers = {markerAt(5.5, {0.5, 0.5}), markerAt(12, {0.75, 0.25})};
    const VideoComposition composition = make();
    const RenderPlan& plan = instructionOf(composition).plan();
    EXPECT_NE(plan.zoom, ZoomTimeline::empty());
    EXPECT_EQ(plan.zoom, expectedZoom({clickAt(4, 0.25, 0.75)}, {markerAt(10, {0.75, 0.25})}));
    // The plan keeps the events as recorded.
    EXPECT_EQ(plan.events, events);
    EXPECT_EQ(plan.timeline, built.timeline);
}

// From 10 s a 1440-wide source is centred in the 1920 canvas at 240; the click at x 0 becomes 240
// / 1920 = 0.125 and the marker at 1 becomes 1680 / 1920 = 0.875, while heights match so y stays.
// The click at 2 s is on the full-canvas source and keeps its position.
TEST_F(VideoCompositionTest, PositionsStayOnASourceOfTheCanvasSizeAndMoveIntoAFittedSource) {
    // The canvas is the project's source (1920 × 1080); from 10 s on a 4:3
    // window is shown pillarboxed in 240…1680.
    project.sources = {sourceAt(0, 1920, 1080, QStringLiteral("screen.mov")),
                       sourceAt(10, 1440, 1080, QStringLiteral("screen-2.mov"))};
    events.clicks = {clickAt(2, 0.1, 0.2), clickAt(12, 0.0, 0.5)};
    project.zoomMarkers = {markerAt(16, {1.0, 1.0})};
    const VideoComposition composition = make();
    EXPECT_EQ(instructionOf(composition).plan().zoom,
              expectedZoom({clickAt(2, 0.1, 0.2), clickAt(12, 0.125, 0.5)}, {markerAt(16, {0.875, 1.0})}));
}

TEST_F(VideoCompositionTest, PlanCarriesTheEditAndDrawsCaptionsOnlyWhenAskedAndEnabled) {
    built.cameraTrackID = BuiltComposition::kCameraTrackID;
    // Flipped from the default so a plan holding a default webcam cannot pass by chance.
    project.edit.webcam.enabled = !project.edit.webcam.enabled;
    struct Case {
        bool asked;
        bool enabled;
        bool expected;
    };
    // Captions are drawn only when both asked for and enabled in the edit.
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        project.edit.captions.enabled = c.enabled;
        const VideoComposition composition = make(30, c.asked);
        const RenderPlan& plan = instructionOf(composition).plan();
        EXPECT_EQ(plan.renderCaptions, c.expected);
        EXPECT_EQ(plan.webcam, project.edit.webcam);
        EXPECT_EQ(plan.cameraTrackID, built.cameraTrackID);
        EXPECT_EQ(plan.outputSize, QSizeF(1920, 1080));
        // The composition's plan() points at the instruction's own plan rather than a copy.
        EXPECT_EQ(composition.plan(), &plan);
    }
}

}  // namespace
}  // namespace rendivo::test

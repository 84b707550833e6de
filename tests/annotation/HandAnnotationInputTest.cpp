/*
 * Exercises HandAnnotationInput, which turns per-frame hand observations into annotation events
 * sent to a sink. Those events are pointer moves, strokes begun, dragged, ended or cancelled by a
 * pinch, hidePointer when the hand is lost or an open palm is held, and undo from a held fist.
 * Helpers build synthetic observations whose fingertip maps, mirrored and without calibration, to
 * a chosen screen point. A fixture wires the input to a logging sink with drawing on. Frames step
 * at 1/24 s so hold and frame-count thresholds can be checked frame by frame, and some tests read
 * the input's public pinch and filter state directly.
 */
#include "annotation/hand/HandAnnotationInput.h"

#include <gtest/gtest.h>

#include <QObject>

#include <string>
#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

using HandEvent = AnnotationInputEvent;
using HandEventKind = AnnotationInputEvent::Kind;

// Records every event in order; kinds() reduces the log to event kinds for sequence comparisons.
class HandEventLog : public QObject, public AnnotationInputSink {
public:
    void handle(const AnnotationInputEvent& event) override { events.push_back(event); }
    std::vector<HandEventKind> kinds() const {
        std::vector<HandEventKind> result;
        for (const AnnotationInputEvent& e : events)
            result.push_back(e.kind);
        return result;
    }
    std::vector<AnnotationInputEvent> events;
};

// One frame in seconds, the time step between consecutive observations.
constexpr double kFrame = 1.0 / 24.0;

// A confident pointing hand whose fingertip maps (mirrored, without a
// calibration) to `screen`; the thumb far from the tip, the index knuckle
// 0.1 below it.
HandObservation pointingAt(NormalizedPoint screen, double t) {
    HandObservation o;
    o.timestamp = t;
    // Mirrored mapping: screen (x, y) becomes camera (1-x, 1-y), so screen (0.2, 0.5) gives a tip
    // at (0.8, 0.5).
    o.indexTip = QPointF(1 - screen.x, 1 - screen.y);
    // A knuckle 0.1 below the tip sets the index length that pinch ratios are measured against.
    o.indexMCP = *o.indexTip + QPointF(0, -0.1);
    o.thumbTip = *o.indexTip + QPointF(-0.1, -0.05);  // ratio about 1.1
    o.confidence = 0.9;
    o.isIndexExtended = true;
    return o;
}

// The same hand with the thumb `ratio` index lengths from the fingertip.
HandObservation withPinchRatio(HandObservation o, double ratio) {
    // Thumb placed horizontally `ratio` times the 0.1 index length from the tip; ratio 0.2 puts it
    // 0.02 away.
    o.thumbTip = *o.indexTip + QPointF(-ratio * 0.1, 0);
    o.isIndexExtended = false;
    return o;
}

// Ratio 0.2 is well under the 0.41 that closes a pinch in the ratio cases.
HandObservation pinchingAt(NormalizedPoint screen, double t) { return withPinchRatio(pointingAt(screen, t), 0.2); }

HandObservation openPalmAt(NormalizedPoint screen, double t) {
    HandObservation o = pointingAt(screen, t);
    o.isOpenPalm = true;
    return o;
}

// A fist whose anchor is the knuckle, with the fingertip 0.05 above it; the fist-hold tests move
// this anchor.
HandObservation fistAt(QPointF anchor, double t) {
    HandObservation o;
    o.timestamp = t;
    o.indexTip = anchor + QPointF(0, 0.05);
    o.indexMCP = anchor;
    // The thumb is about six index lengths from the tip, far outside pinch range.
    o.thumbTip = anchor + QPointF(0.3, 0);
    o.anchor = anchor;
    o.confidence = 0.9;
    o.isFist = true;
    return o;
}

// Neither fist nor open: a confident hand with no pose recognised.
HandObservation plainHandAt(NormalizedPoint screen, double t) {
    HandObservation o = pointingAt(screen, t);
    o.isIndexExtended = false;
    return o;
}

struct HandInputFixture {
    HandEventLog log;
    // No calibration, drawing on; StartsHiddenWithTheTuningItWasMadeWith passes false here to get
    // drawing off.
    HandAnnotationInput input{std::nullopt, true};
    HandInputFixture() { input.setSink(&log); }
    void process(const std::vector<HandObservation>& observations) {
        for (const HandObservation& o : observations)
            input.process(o);
    }
};

// A new input is hidden, idle and unpinched, keeps the undo gesture on even with drawing off, has
// no homography, and tunes its filter to min cutoff 1.2, beta 4 and derivative cutoff 1.
TEST(HandAnnotationInputTest, StartsHiddenWithTheTuningItWasMadeWith) {
    HandAnnotationInput input(std::nullopt, false);
    EXPECT_FALSE(input.drawingEnabled());
    EXPECT_TRUE(input.undoGestureEnabled());
    EXPECT_FALSE(input.isPointerVisible());
    EXPECT_FALSE(input.isDrawing());
    EXPECT_FALSE(input.pinch.isPinched);
    EXPECT_EQ(input.lowConfidenceFrames(), 0);
    EXPECT_FALSE(input.homography());
    EXPECT_EQ(input.filter.x.minCutoff, 1.2);
    EXPECT_EQ(input.filter.y.beta, 4.0);
    EXPECT_EQ(input.filter.y.derivativeCutoff, 1.0);
}

// A pinch released on the next frame gives move, begin, then cancel rather than end, then the open
// hand's move.
TEST(HandAnnotationInputTest, PinchHeldForOneFrameIsCancelled) {
    HandInputFixture f;
    f.process({pinchingAt({0.5, 0.5}, 0), pointingAt({0.5, 0.5}, kFrame)});
    EXPECT_EQ(f.log.kinds(), (std::vector{HandEventKind::move, HandEventKind::begin, HandEventKind::cancel,
                                          HandEventKind::move}));
}

TEST(HandAnnotationInputTest, StrokeShorterThanTheMinimumIsCancelled) {
    // One timestamp throughout, so that the filter passes the points unsmoothed.
    for (const auto& [step, expected] : {std::pair{0.003, HandEventKind::cancel}, {0.004, HandEventKind::end}}) {
        HandInputFixture f;
        f.process({pinchingAt({0.5, 0.5}, 1), pinchingAt({0.5 + step, 0.5}, 1), pointingAt({0.5 + step, 0.5}, 1)});
        EXPECT_EQ(f.log.kinds(), (std::vector{HandEventKind::move, HandEventKind::begin, HandEventKind::drag, expected,
                                              HandEventKind::move}))
            << step;
    }
}

struct PinchRatioCase {
    std::string_view name;
    bool pinchedBefore;
    double ratio;
    bool withKnuckle;
    double knuckleDistance;  // fingertip to index knuckle
    bool pinchedAfter;
};

class HandPinchRatioTest : public testing::TestWithParam<PinchRatioCase> {};

// Pinch hysteresis with a knuckle 0.1 away: a ratio of 0.41 closes and 0.43 does not, a held pinch
// survives 0.61 and opens at 0.63, and 0.5 keeps either state.
TEST_P(HandPinchRatioTest, MovesThePinchOnlyPastItsThresholds) {
    const PinchRatioCase& c = GetParam();
    HandInputFixture f;
    if (c.pinchedBefore)
        f.input.process(pinchingAt({0.5, 0.5}, 0));
    ASSERT_EQ(f.input.pinch.isPinched, c.pinchedBefore);
    HandObservation o = pointingAt({0.5, 0.5}, kFrame);
    o.isIndexExtended = false;
    // The cases expect the ratio to be measured against the knuckle distance floored at 0.04, or
    // 0.12 when no knuckle is seen; knuckle 0.02 puts the thumb 0.41*0.04 = 0.0164 from the tip.
    const double scale = c.withKnuckle ? std::max(c.knuckleDistance, 0.04) : 0.12;
    o.thumbTip = *o.indexTip + QPointF(-c.ratio * scale, 0);
    if (c.withKnuckle)
        o.indexMCP = *o.indexTip + QPointF(0, -c.knuckleDistance);
    else
        o.indexMCP.reset();
    f.input.process(o);
    EXPECT_EQ(f.input.pinch.isPinched, c.pinchedAfter);
}

const std::vector<PinchRatioCase> kPinchRatioCases{
    {"HalfKeepsOpen", false, 0.5, true, 0.1, false},
    {"HalfKeepsPinched", true, 0.5, true, 0.1, true},
    {"BelowOnCloses", false, 0.41, true, 0.1, true},
    {"AboveOnStaysOpen", false, 0.43, true, 0.1, false},
    {"AboveOffOpens", true, 0.63, true, 0.1, false},
    {"BelowOffStaysPinched", true, 0.61, true, 0.1, true},
    {"WithoutKnuckleMeasuredAgainstTypicalFinger", false, 0.41, false, 0, true},
    {"WithoutKnuckleJustOpen", false, 0.43, false, 0, false},
    {"CloseKnuckleMeasuredAgainstMinimum", false, 0.41, true, 0.02, true},
    {"CloseKnuckleJustOpen", false, 0.43, true, 0.02, false},
};

INSTANTIATE_TEST_SUITE_P(Ratios, HandPinchRatioTest, testing::ValuesIn(kPinchRatioCases),
                         [](const testing::TestParamInfo<PinchRatioCase>& info) { return std::string(info.param.name); });

// A mapped point up to 0.08 past the edge is clamped onto it, while 0.09 past sends nothing and
// counts one low-confidence frame.
TEST(HandAnnotationInputTest, MappedPointWithinTheMarginIsClampedBeyondItUnusable) {
    HandInputFixture inside;
    inside.input.process(pointingAt({1.08, 0.5}, 0));
    ASSERT_EQ(inside.log.events.size(), 1u);
    EXPECT_EQ(inside.log.events[0], HandEvent::move({1.0, 0.5}));

    HandInputFixture outside;
    outside.input.process(pointingAt({1.09, 0.5}, 0));
    EXPECT_TRUE(outside.log.events.empty());
    EXPECT_EQ(outside.input.lowConfidenceFrames(), 1);
}

// A jump of 0.3 from the last point is withheld for one frame, and a next point that is still far
// away is taken as a move.
TEST(HandAnnotationInputTest, JumpIsHeldBackForOneFrame) {
    HandInputFixture f;
    f.process({pointingAt({0.2, 0.5}, 0), pointingAt({0.5, 0.5}, kFrame)});
    EXPECT_EQ(f.log.events.size(), 1u);
    f.input.process(pointingAt({0.8, 0.5}, 2 * kFrame));  // still far away: taken
    ASSERT_EQ(f.log.events.size(), 2u);
    EXPECT_EQ(f.log.events[1].kind, HandEventKind::move);
}

// Two empty frames change nothing, and the third ends the stroke and hides the pointer. The next
// sighting is not blended with old points, so it lands exactly at (0.6, 0.6).
TEST(HandAnnotationInputTest, LosingTheHandEndsTheStrokeAndNextPointIsUnsmoothed) {
    HandInputFixture f;
    // Three pinched frames spanning 0.1, long enough for the stroke to be ended rather than
    // cancelled.
    f.process({pinchingAt({0.3, 0.5}, 0), pinchingAt({0.35, 0.5}, kFrame), pinchingAt({0.4, 0.5}, 2 * kFrame)});
    f.log.events.clear();
    f.process({HandObservation::empty(3 * kFrame), HandObservation::empty(4 * kFrame)});
    EXPECT_TRUE(f.log.events.empty());
    f.input.process(HandObservation::empty(5 * kFrame));
    EXPECT_EQ(f.log.kinds(), (std::vector{HandEventKind::end, HandEventKind::hidePointer}));
    f.log.events.clear();
    f.input.process(pointingAt({0.6, 0.6}, 6 * kFrame));
    ASSERT_EQ(f.log.events.size(), 1u);
    EXPECT_NEAR(f.log.events[0].point.x, 0.6, 1e-12);
    EXPECT_NEAR(f.log.events[0].point.y, 0.6, 1e-12);
}

// A stroke holding only its begin point is cancelled, not ended, when the hand is lost on the
// third empty frame.
TEST(HandAnnotationInputTest, LosingTheHandCancelsAStrokeTooShortToKeep) {
    HandInputFixture f;
    f.input.process(pinchingAt({0.3, 0.5}, 0));
    f.log.events.clear();
    f.process({HandObservation::empty(kFrame), HandObservation::empty(2 * kFrame), HandObservation::empty(3 * kFrame),
               HandObservation::empty(4 * kFrame)});
    EXPECT_EQ(f.log.kinds(), (std::vector{HandEventKind::cancel, HandEventKind::hidePointer}));
}

// Three open-palm frames send nothing; the fourth cancels the stroke even though its 0.05 span
// would be long enough to keep, and hides the pointer.
TEST(HandAnnotationInputTest, OpenPalmOnItsFourthFrameCancelsTheStrokeAndHidesThePointer) {
    HandInputFixture f;
    f.process({pinchingAt({0.3, 0.5}, 0), pinchingAt({0.35, 0.5}, kFrame)});
    f.log.events.clear();
    f.process({openPalmAt({0.35, 0.5}, 2 * kFrame), openPalmAt({0.35, 0.5}, 3 * kFrame),
               openPalmAt({0.35, 0.5}, 4 * kFrame)});
    EXPECT_TRUE(f.log.events.empty());
    f.input.process(openPalmAt({0.35, 0.5}, 5 * kFrame));
    EXPECT_EQ(f.log.kinds(), (std::vector{HandEventKind::cancel, HandEventKind::hidePointer}));
    EXPECT_FALSE(f.input.isDrawing());
    EXPECT_FALSE(f.input.isPointerVisible());
}

// Works on a copy of the x-axis filter: the first sample passes through, and a unit step one frame
// later comes out near 0.8468.
TEST(HandAnnotationInputTest, OneEuroFilterWithTheInputsSettingsFollowsAStep) {
    OneEuroFilter filter = HandAnnotationInput(std::nullopt, true).filter.x;
    EXPECT_EQ(filter.filter(0, 0), 0);
    EXPECT_NEAR(filter.filter(1, kFrame), 0.8468, 1e-4);
    // Time that does not advance passes the value through.
    EXPECT_EQ(filter.filter(0.25, kFrame), 0.25);
}

// With drawing off, a pinch and then 30 fist frames only move the pointer: no stroke and no undo.
TEST(HandAnnotationInputTest, WithDrawingOffNeitherPinchNorFistActs) {
    HandEventLog log;
    HandAnnotationInput input(std::nullopt, false);
    input.setSink(&log);
    input.process(pinchingAt({0.4, 0.4}, 0));
    for (int i = 1; i <= 30; ++i)
        input.process(fistAt({0.5, 0.5}, i * kFrame));
    for (const AnnotationInputEvent& e : log.events)
        EXPECT_EQ(e.kind, HandEventKind::move);
    EXPECT_EQ(log.events.size(), 31u);  // the fist's fingertip moves the pointer as any hand
    EXPECT_FALSE(input.isDrawing());
}

// A thumb 0.01 from the tip keeps the pinch, so the stroke goes on and neither undo nor undo
// progress is sent.
TEST(HandAnnotationInputTest, FistWhilePinchedDoesNotUndo) {
    HandInputFixture f;
    f.input.process(pinchingAt({0.4, 0.4}, 0));
    for (int i = 1; i <= 30; ++i) {
        HandObservation o = fistAt({0.5, 0.5}, i * kFrame);
        o.thumbTip = *o.indexTip + QPointF(-0.01, 0);  // still pinched
        f.input.process(o);
    }
    for (const AnnotationInputEvent& e : f.log.events) {
        EXPECT_NE(e.kind, HandEventKind::undo);
        EXPECT_NE(e.kind, HandEventKind::undoHold);
    }
    EXPECT_TRUE(f.input.isDrawing());
}

// Switching drawing off mid-stroke sends end at once and drops the pinch, and a later pinch only
// moves the pointer.
TEST(HandAnnotationInputTest, SwitchingDrawingOffEndsTheStrokeAtOnce) {
    HandInputFixture f;
    f.process({pinchingAt({0.3, 0.5}, 0), pinchingAt({0.35, 0.5}, kFrame)});
    f.log.events.clear();
    f.input.setDrawingEnabled(false);
    EXPECT_EQ(f.log.kinds(), (std::vector{HandEventKind::end}));
    EXPECT_FALSE(f.input.isDrawing());
    EXPECT_FALSE(f.input.pinch.isPinched);
    f.log.events.clear();
    f.input.process(pinchingAt({0.36, 0.5}, 2 * kFrame));
    EXPECT_EQ(f.log.kinds(), (std::vector{HandEventKind::move}));
}

// ---- Hold a fist to undo ----

struct FistRun {
    std::vector<AnnotationInputEvent> events;  // per frame, the events it sent
    std::vector<int> undoFrames;               // 1-based frame numbers
};

// Feeds `frames` still fist frames from time `start`, collecting the events each produced and the
// numbers of frames that undid, counted from firstFrame so a run can continue an earlier count.
void holdFist(HandInputFixture& f, int frames, double start, FistRun& run, int firstFrame = 1) {
    for (int i = 0; i < frames; ++i) {
        // Only events added by this frame are copied into the run.
        const std::size_t before = f.log.events.size();
        f.input.process(fistAt({0.5, 0.5}, start + i * kFrame));
        for (std::size_t k = before; k < f.log.events.size(); ++k) {
            run.events.push_back(f.log.events[k]);
            if (f.log.events[k].kind == HandEventKind::undo)
                run.undoFrames.push_back(firstFrame + i);
        }
    }
}

// Progress first appears on the third still frame as elapsed time over a 0.7 s hold: 2 frames / 24
// / 0.7 ≈ 0.119. Undo fires once, on frame 18, and the progress is cleared afterwards.
TEST(HandFistUndoTest, StillFistShowsProgressFromItsThirdFrameAndUndoesOnceAtTheHold) {
    HandInputFixture f;
    f.input.process(fistAt({0.5, 0.5}, 0));
    f.input.process(fistAt({0.5, 0.5}, kFrame));
    EXPECT_TRUE(f.log.events.empty());
    f.input.process(fistAt({0.5, 0.5}, 2 * kFrame));
    ASSERT_EQ(f.log.events.size(), 1u);
    EXPECT_EQ(f.log.events[0].kind, HandEventKind::undoHold);
    EXPECT_NEAR(*f.log.events[0].progress, (2.0 / 24.0) / 0.7, 1e-9);
    EXPECT_NEAR(*f.log.events[0].progress, 0.119, 1e-3);

    FistRun run;
    // Continues the same hold from frame 4, so undoFrames counts from the first fist frame.
    holdFist(f, 40, 3 * kFrame, run, 4);
    EXPECT_EQ(run.undoFrames, std::vector<int>{18});  // 17 frames after the first: 0.708 s
    EXPECT_FALSE(f.input.undoHoldProgress());
}

// After one undo, the gesture re-arms only after two open-palm frames or twelve frames of a plain
// hand; one or eleven such frames leave a second 18-frame hold without an undo.
TEST(HandFistUndoTest, OpenHandOrOtherFramesReArmTheGesture) {
    struct ReArm {
        std::string_view name;
        int frames;
        bool open;
        bool reArms;
    };
    for (const ReArm& c : {ReArm{"TwoOpenFrames", 2, true, true}, ReArm{"OneOpenFrame", 1, true, false},
                           ReArm{"TwelveOtherFrames", 12, false, true}, ReArm{"ElevenOtherFrames", 11, false, false}}) {
        SCOPED_TRACE(std::string(c.name));
        HandInputFixture f;
        FistRun first;
        // Eighteen frames are enough for one undo, as the previous test shows.
        holdFist(f, 18, 0, first);
        ASSERT_EQ(first.undoFrames.size(), 1u);
        double t = 18 * kFrame;
        for (int i = 0; i < c.frames; ++i, t += kFrame)
            f.input.process(c.open ? openPalmAt({0.5, 0.5}, t) : plainHandAt({0.5, 0.5}, t));
        FistRun second;
        holdFist(f, 18, t, second);
        EXPECT_EQ(second.undoFrames.size(), c.reArms ? 1u : 0u);
    }
}

// Moving the anchor 0.036 restarts the hold and sends undoHold with no progress, while a further
// 0.034 keeps it, so the allowed step lies between them.
TEST(HandFistUndoTest, FistThatMovesRestartsTheHoldAndHidesTheRing) {
    HandInputFixture f;
    FistRun run;
    holdFist(f, 4, 0, run);
    ASSERT_TRUE(f.input.undoHoldProgress());
    f.log.events.clear();
    f.input.process(fistAt({0.5 + 0.036, 0.5}, 4 * kFrame));
    ASSERT_EQ(f.log.events.size(), 1u);
    EXPECT_EQ(f.log.events[0], HandEvent::undoHold(std::nullopt));
    // A move within the step keeps the hold.
    f.log.events.clear();
    f.input.process(fistAt({0.5 + 0.036 + 0.034, 0.5}, 5 * kFrame));
    EXPECT_TRUE(f.log.events.empty());  // second frame of the new hold
    f.input.process(fistAt({0.5 + 0.036 + 0.034, 0.5}, 6 * kFrame));
    ASSERT_EQ(f.log.events.size(), 1u);
    // Progress is timed from the restart at 4 frames, so at 6 frames it again reads two frames'
    // worth.
    EXPECT_NEAR(*f.log.events[0].progress, (2.0 / 24.0) / 0.7, 1e-9);
}

}  // namespace

/*
 * Tests drive a LiveAnnotationSession with synthetic input events on a media clock that the test
 * moves by hand, and check its document, undo history, clears, pointer samples and notifications.
 * SessionFixture hands the session a now callback that reads the fixture's clock field, so every
 * time the session records is whatever the test last assigned to clock, and each test sets clock
 * before the handle call it applies to. The session starts on source A with clearing on a source
 * switch, and an onChange callback counts redraw requests in changes. HandSessionBridge is checked
 * as a second way in. Parameterised suites cover the non-drawing tools and the ways a text edit
 * can end.
 */
#include "annotation/HandSessionBridge.h"
#include "annotation/LiveAnnotationSession.h"
#include "recording/HeadlessAnnotationSession.h"
#include "support/LogCapture.h"

#include "InputEventName.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <string_view>
#include <vector>

using namespace rendivo;

namespace {

using rendivo::test::Event;

// Two distinct source IDs; the tests only compare and switch between them, so nothing depends on
// their values.
const QUuid kSourceA = QUuid::fromString(QStringLiteral("{6a4b5c1e-0000-4000-8000-00000000000a}"));
const QUuid kSourceB = QUuid::fromString(QStringLiteral("{6a4b5c1e-0000-4000-8000-00000000000b}"));

// A session on a hand-moved media clock, as the coordinator prepares it:
// on source A, clearing on a source switch.
class SessionFixture : public testing::Test {
protected:
    // Only the pointer style and clear-on-switch come from here; every other starting value
    // checked below is the session's own default.
    SessionFixture() {
        AnnotationSessionSettings settings;
        settings.pointerStyle = PointerStyle::spotlight;
        settings.clearOnSourceSwitch = true;
        // The lambda captures this, so the session must not outlive the fixture; the unique_ptr
        // member is destroyed with it.
        settings.now = [this] { return clock; };
        session = std::make_unique<LiveAnnotationSession>(settings);
        session->switchSource(kSourceA);
        // Set after the first switchSource so that switch is not counted; with nothing drawn it
        // adds no clear anyway.
        session->setOnChange([this] { ++changes; });
    }

    // A pen (or the given tool's) press at `from` at `start`, a drag to `to`
    // and a release at `finish`, with the session's own tool.
    void stroke(NormalizedPoint from, NormalizedPoint to, double start, double finish) {
        // The stroke is drawn in whatever mode and tool the session has; the move first places the
        // pointer at the press point.
        clock = start;
        session->handle(Event::move(from));
        session->handle(Event::begin(from));
        // The drag gets the midpoint time, e.g. start 1 and finish 1.5 put it at 1.25; when start
        // equals finish, all three events share one time.
        clock = (start + finish) / 2;
        session->handle(Event::drag(to));
        // The mark's t is the press time and its drawDuration becomes finish minus start, as the
        // tests below check.
        clock = finish;
        session->handle(Event::end());
    }
    // A stroke across the screen's middle row.
    void middleStroke(double start) { stroke({0.2, 0.5}, {0.8, 0.5}, start, start + 0.5); }

    // Media time in seconds, returned by the session's now callback.
    double clock = 0;
    // Count of onChange calls; tests reset it to 0 before counting.
    int changes = 0;
    std::unique_ptr<LiveAnnotationSession> session;
};

// ---- starting values, new items

TEST_F(SessionFixture, StartsWithThePreparedValues) {
    // lastPointerSampleTime is -1 before any pointer sample has been recorded.
    EXPECT_EQ(session->document(), LiveAnnotationDocument{});
    EXPECT_EQ(session->mode(), AnnotationMode::interact);
    EXPECT_EQ(session->tool(), AnnotationTool::pen);
    EXPECT_EQ(session->color(), (WhiteboardColor{0.9, 0.22, 0.21}));
    EXPECT_EQ(session->lineWidth(), 0.004);
    EXPECT_EQ(session->opacity(), 1.0);
    EXPECT_EQ(session->fontScale(), 0.04);
    EXPECT_EQ(session->pointerStyle(), PointerStyle::spotlight);
    EXPECT_TRUE(session->clearOnSourceSwitch());
    EXPECT_EQ(session->handControls(), HandControlMode::off);
    EXPECT_FALSE(session->pointer());
    EXPECT_FALSE(session->inProgress());
    EXPECT_FALSE(session->editingTextID());
    EXPECT_FALSE(session->undoHoldProgress());
    EXPECT_FALSE(session->undoFlashUntil());
    EXPECT_EQ(session->currentSourceID(), kSourceA);
    EXPECT_TRUE(session->undoStack().empty());
    EXPECT_EQ(session->lastPointerSampleTime(), -1.0);
}

// The tool given to handle applies to this event only; the session's tool stays the pen, yet a
// pen-drawn shape starts in interact mode.
TEST_F(SessionFixture, ANewMarkCarriesTheSessionsPenAndSource) {
    clock = 4;
    session->handle(Event::begin({0.1, 0.1}), AnnotationTool::arrow);
    ASSERT_TRUE(session->inProgress());
    const LiveAnnotationItem& item = *session->inProgress();
    EXPECT_EQ(item.kind, LiveAnnotationItem::Kind::arrow);
    // The press point is stored twice, so a shape has both a start and an end from the first
    // event.
    EXPECT_EQ(item.points, (std::vector<NormalizedPoint>{{0.1, 0.1}, {0.1, 0.1}}));
    EXPECT_EQ(item.color, (WhiteboardColor{0.9, 0.22, 0.21}));
    EXPECT_EQ(item.width, 0.004);
    EXPECT_EQ(item.opacity, 1.0);
    EXPECT_EQ(item.fontScale, 0.04);
    EXPECT_FALSE(item.text);
    EXPECT_EQ(item.t, 4.0);
    // end stays unset until the mark is erased.
    EXPECT_FALSE(item.end);
    EXPECT_EQ(item.sourceID, kSourceA);
}

// Unlike strokes, a text mark enters the document, and takes an undo step, at the press itself
// rather than on release.
TEST_F(SessionFixture, ATextMarkTakesTheSessionsFontScaleAndAnEmptyText) {
    session->setMode(AnnotationMode::annotate);
    session->setFontScale(0.07);
    clock = 2;
    session->handle(Event::begin({0.3, 0.3}), AnnotationTool::text);
    ASSERT_EQ(session->document().items.size(), 1u);
    const LiveAnnotationItem& item = session->document().items.front();
    EXPECT_EQ(item.kind, LiveAnnotationItem::Kind::text);
    EXPECT_EQ(item.text, QString());
    EXPECT_EQ(item.fontScale, 0.07);
    EXPECT_EQ(session->editingTextID(), item.id);
    EXPECT_FALSE(session->inProgress());
    EXPECT_EQ(session->undoStack().size(), 1u);
}

// ---- modes, tools and the hand bridge

struct NonDrawingToolCase {
    // Becomes the suffix of each generated test name.
    std::string_view name;
    AnnotationTool tool;
};

class InteractModeBegin : public SessionFixture, public testing::WithParamInterface<NonDrawingToolCase> {};

// In interact mode, pointer, text and eraser presses only move the pointer, while the bridge
// replaces any of them with the pen for its event.
TEST_P(InteractModeBegin, OnlyMovesThePointerButTheBridgeDrawsWithThePen) {
    middleStroke(1);  // under the press, so an eraser would hit it
    const LiveAnnotationDocument before = session->document();
    session->setTool(GetParam().tool);
    clock = 3;
    session->handle(Event::begin({0.5, 0.5}));
    EXPECT_EQ(session->pointer(), (NormalizedPoint{0.5, 0.5}));
    EXPECT_FALSE(session->inProgress());
    EXPECT_FALSE(session->editingTextID());
    // An unchanged document proves the eraser case hit nothing, even though the stroke lies under
    // the press.
    EXPECT_EQ(session->document(), before);
    EXPECT_EQ(session->undoStack().size(), 1u);

    HandSessionBridge bridge(session.get());
    bridge.handle(Event::begin({0.5, 0.5}));
    ASSERT_TRUE(session->inProgress());
    EXPECT_EQ(session->inProgress()->kind, LiveAnnotationItem::Kind::pen);
    // The bridge draws with the pen without changing the session's selected tool.
    EXPECT_EQ(session->tool(), GetParam().tool);
}

// The name generator turns each case's name into the test's name, e.g.
// Tools/InteractModeBegin.OnlyMovesThePointerButTheBridgeDrawsWithThePen/Pointer.
INSTANTIATE_TEST_SUITE_P(Tools, InteractModeBegin,
                         testing::Values(NonDrawingToolCase{"Pointer", AnnotationTool::pointer},
                                         NonDrawingToolCase{"Text", AnnotationTool::text},
                                         NonDrawingToolCase{"Eraser", AnnotationTool::eraser}),
                         [](const testing::TestParamInfo<NonDrawingToolCase>& info) {
                             return std::string(info.param.name);
                         });

// A drawing tool such as the highlighter passes through the bridge unchanged.
TEST_F(SessionFixture, TheBridgeKeepsADrawingToolAndDropsInputOnceTheSessionIsGone) {
    session->setTool(AnnotationTool::highlighter);
    HandSessionBridge bridge(session.get());
    bridge.handle(Event::begin({0.2, 0.2}));
    ASSERT_TRUE(session->inProgress());
    EXPECT_EQ(session->inProgress()->kind, LiveAnnotationItem::Kind::highlighter);

    // Destroying the session empties the bridge's session pointer, and later events must then go
    // nowhere.
    session.reset();
    EXPECT_EQ(bridge.session(), nullptr);
    bridge.handle(Event::drag({0.3, 0.3}));  // ASan: nothing reaches the freed session
    bridge.handle(Event::end());
}

// forSession on a session of another type gives a bridge with no session, so its events leave the
// headless session's document empty.
TEST(HandSessionBridge, ABridgeForAnotherKindOfSessionDropsEverything) {
    HeadlessAnnotationSession standIn(AnnotationSessionSettings{});
    const std::unique_ptr<HandSessionBridge> bridge = HandSessionBridge::forSession(standIn);
    EXPECT_EQ(bridge->session(), nullptr);
    bridge->handle(Event::begin({0.2, 0.2}));
    EXPECT_TRUE(standIn.document().items.empty());
}

// Entering interact mode drops the unfinished stroke without adding it, hides the pointer and
// records an invisible last pointer sample.
TEST_F(SessionFixture, InteractModeHidesThePointerAndDropsTheStrokeInProgress) {
    session->setMode(AnnotationMode::annotate);
    clock = 1;
    session->handle(Event::begin({0.2, 0.2}));
    ASSERT_TRUE(session->inProgress());
    session->setMode(AnnotationMode::interact);
    EXPECT_FALSE(session->inProgress());
    EXPECT_FALSE(session->pointer());
    EXPECT_FALSE(session->pointerSamples().back().visible);
    EXPECT_TRUE(session->document().items.empty());
}

// ---- strokes and shapes

TEST_F(SessionFixture, APressAndReleaseAtOneSpotLeavesADotShownAtOnce) {
    // The release adds no point at the press spot, and drawDuration is 0 even though half a second
    // passed.
    clock = 1;
    session->handle(Event::begin({0.4, 0.4}));
    clock = 1.5;
    session->handle(Event::end());
    ASSERT_EQ(session->document().items.size(), 1u);
    EXPECT_EQ(session->document().items[0].points.size(), 1u);
    EXPECT_EQ(session->document().items[0].drawDuration, 0.0);
}

// Steps are measured from the last kept point: (0.001, 0.001) is about 0.00141 away and is
// dropped, and (0.0011, 0.0011) is about 0.00156 away and is kept, so the minimum step lies
// between those.
TEST_F(SessionFixture, AStrokeIsRevealedOverTheTimeItWasDrawnAndSkipsTinySteps) {
    clock = 2;
    session->handle(Event::begin({0.1, 0.1}));
    session->handle(Event::drag({0.1010, 0.1010}));  // 0.0014 away: dropped
    session->handle(Event::drag({0.1011, 0.1011}));  // 0.00156 away: kept
    clock = 12;
    session->handle(Event::end());
    ASSERT_EQ(session->document().items.size(), 1u);
    const LiveAnnotationItem& item = session->document().items[0];
    // 12 minus 2: the time from press to release.
    EXPECT_EQ(item.drawDuration, 10.0);
    EXPECT_EQ(item.points, (std::vector<NormalizedPoint>{{0.1, 0.1}, {0.1011, 0.1011}}));
}

// A 0.005 by 0.007 rectangle is dropped and a 0.005 by 0.009 one kept, so the size cutoff lies
// between them; a dropped shape also pushes no undo step.
TEST_F(SessionFixture, ATooSmallShapeAddsNothingAndTakesNoUndoStep) {
    session->setTool(AnnotationTool::rectangle);
    stroke({0.5, 0.5}, {0.505, 0.507}, 1, 2);
    EXPECT_TRUE(session->document().items.empty());
    EXPECT_TRUE(session->undoStack().empty());
    EXPECT_FALSE(session->inProgress());

    stroke({0.5, 0.5}, {0.505, 0.509}, 3, 4);  // 0.009 high: kept
    EXPECT_EQ(session->document().items.size(), 1u);
}

// After cancel, the release finds nothing to finish, so only the first stroke and its one undo
// step remain.
TEST_F(SessionFixture, CancelDiscardsTheStrokeOnly) {
    middleStroke(1);
    clock = 2;
    session->handle(Event::begin({0.1, 0.9}));
    session->handle(Event::cancel());
    session->handle(Event::end());
    EXPECT_EQ(session->document().items.size(), 1u);
    EXPECT_EQ(session->undoStack().size(), 1u);
}

// ---- undo and erase

TEST_F(SessionFixture, TheUndoHistoryKeepsAHundredSteps) {
    for (int i = 0; i < 101; ++i)
        middleStroke(i);
    EXPECT_EQ(session->undoStack().size(), 100u);
    for (int i = 0; i < 101; ++i)
        session->undo();
    ASSERT_EQ(session->document().items.size(), 1u);
    // The survivor is the first stroke, drawn at time 0.
    EXPECT_EQ(session->document().items[0].t, 0.0);
}

// The press at (0.5, 0.505) lies on both the horizontal stroke at y 0.5 and the vertical one at x
// 0.5; the third stroke is away from it.
TEST_F(SessionFixture, OneEraseEndsEveryMarkUnderItInOneUndoStep) {
    middleStroke(1);
    stroke({0.5, 0.2}, {0.5, 0.8}, 2, 3);
    stroke({0.1, 0.1}, {0.2, 0.1}, 3, 4);  // elsewhere
    const LiveAnnotationDocument before = session->document();
    session->setMode(AnnotationMode::annotate);
    session->setTool(AnnotationTool::eraser);
    clock = 5;
    session->handle(Event::begin({0.5, 0.505}));
    // Three strokes plus a single step for the whole erase.
    EXPECT_EQ(session->undoStack().size(), 4u);
    const std::vector<LiveAnnotationItem>& items = session->document().items;
    // Erasing sets end to the erase time instead of removing the mark.
    EXPECT_EQ(items[0].end, 5.0);
    EXPECT_EQ(items[1].end, 5.0);
    EXPECT_FALSE(items[2].end);

    clock = 6;
    session->handle(Event::drag({0.5, 0.5}));  // already erased: nothing to hit
    EXPECT_EQ(session->undoStack().size(), 4u);
    EXPECT_EQ(session->document().items[0].end, 5.0);

    // One undo restores every erased mark at once.
    session->undo();
    EXPECT_EQ(session->document(), before);
}

// The clear at 2 hides the stroke, so the eraser at 3 finds nothing; the two steps are the stroke
// and the clear.
TEST_F(SessionFixture, AClearedMarkCannotBeErased) {
    middleStroke(1);
    clock = 2;
    ASSERT_TRUE(session->clear(LiveAnnotationClear::Reason::manual));
    session->setMode(AnnotationMode::annotate);
    clock = 3;
    session->handle(Event::begin({0.5, 0.5}), AnnotationTool::eraser);
    EXPECT_FALSE(session->document().items[0].end);
    EXPECT_EQ(session->undoStack().size(), 2u);
}

// The hold progress is shown until the undo gesture fires, which resets it, even with nothing to
// undo.
TEST_F(SessionFixture, AGestureUndoOnAnEmptyHistoryStillFlashesAndLogs) {
    test::LogCapture log("annotation");
    session->handle(Event::undoHold(0.5));
    EXPECT_EQ(session->undoHoldProgress(), 0.5);
    clock = 3;
    changes = 0;
    session->handle(Event::undo());
    ASSERT_TRUE(session->undoFlashUntil());
    // The flash lasts 0.9 s from the gesture: 3 plus 0.9.
    EXPECT_DOUBLE_EQ(*session->undoFlashUntil(), 3.9);
    EXPECT_FALSE(session->undoHoldProgress());
    EXPECT_GE(changes, 1);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("default: Gesture undo at 3.000000s (0 items left)")});
}

// The log line reports how many items remain after the undo: 2 minus 1.
TEST_F(SessionFixture, AGestureUndoRemovesTheLastStrokeAndCountsWhatIsLeft) {
    middleStroke(1);
    middleStroke(2);
    test::LogCapture log("annotation");
    session->handle(Event::undo());
    EXPECT_EQ(session->document().items.size(), 1u);
    EXPECT_EQ(log.count(QStringLiteral("(1 items left)")), 1);
}

// ---- clears and source switches

TEST_F(SessionFixture, AManualClearOnlyWhenSomethingIsVisible) {
    middleStroke(1);
    middleStroke(2);
    session->setMode(AnnotationMode::annotate);
    clock = 3;
    session->handle(Event::begin({0.5, 0.5}), AnnotationTool::eraser);  // erases both
    clock = 4;
    // With nothing visible the clear returns false and adds neither a clear record nor an undo
    // step; the three steps are two strokes and the erase.
    EXPECT_FALSE(session->clear(LiveAnnotationClear::Reason::manual));
    EXPECT_TRUE(session->document().clears.empty());
    EXPECT_EQ(session->undoStack().size(), 3u);

    // The stroke drawn at 5 is visible at 7, so this clear succeeds, records time 7 and takes a
    // fifth step.
    middleStroke(5);
    clock = 7;
    EXPECT_TRUE(session->clear(LiveAnnotationClear::Reason::manual));
    ASSERT_EQ(session->document().clears.size(), 1u);
    EXPECT_EQ(session->document().clears[0].t, 7.0);
    EXPECT_EQ(session->document().clears[0].reason, LiveAnnotationClear::Reason::manual);
    EXPECT_EQ(session->undoStack().size(), 5u);

    clock = 8;
    EXPECT_FALSE(session->clear(LiveAnnotationClear::Reason::manual));  // already cleared
    EXPECT_EQ(session->document().clears.size(), 1u);
}

// Clearing on switch is off, so the stroke on A survives the switch; a manual clear counts it
// although B is now current.
TEST_F(SessionFixture, AManualClearSeesTheMarksOfEverySource) {
    middleStroke(1);
    session->setClearOnSourceSwitch(false);
    session->switchSource(kSourceB);
    clock = 3;
    EXPECT_TRUE(session->clear(LiveAnnotationClear::Reason::manual));
}

// Reselecting the current source neither clears nor drops the stroke in progress.
TEST_F(SessionFixture, SwitchingToTheCurrentSourceDoesNothing) {
    middleStroke(1);
    clock = 2;
    session->handle(Event::begin({0.1, 0.1}));
    session->switchSource(kSourceA);
    EXPECT_TRUE(session->document().clears.empty());
    EXPECT_TRUE(session->inProgress());
}

// At 1 nothing is on A, so the switch adds no clear; the stroke at 2 then belongs to B.
TEST_F(SessionFixture, ASwitchClearsOnlyASourceWithVisibleMarksAndTakesNoUndoStep) {
    clock = 1;
    session->switchSource(kSourceB);  // nothing drawn on A
    EXPECT_TRUE(session->document().clears.empty());

    middleStroke(2);
    clock = 3;
    session->handle(Event::begin({0.1, 0.1}));
    // Switching away from B, which has a visible mark, adds a sourceSwitch clear at 3, drops the
    // stroke in progress and pushes no undo step, leaving the one stroke step.
    session->switchSource(kSourceA);
    ASSERT_EQ(session->document().clears.size(), 1u);
    EXPECT_EQ(session->document().clears[0].reason, LiveAnnotationClear::Reason::sourceSwitch);
    EXPECT_EQ(session->document().clears[0].t, 3.0);
    EXPECT_EQ(session->undoStack().size(), 1u);
    EXPECT_FALSE(session->inProgress());
    EXPECT_EQ(session->currentSourceID(), kSourceA);
}

// New marks are stamped with the current source, and visibleItems filters by both time and source.
TEST_F(SessionFixture, WithoutClearingMarksFollowTheirSource) {
    session->setClearOnSourceSwitch(false);
    middleStroke(1);
    clock = 2;
    session->switchSource(kSourceB);
    // Right after the switch B has no marks, so its view is empty though A's stroke still exists.
    EXPECT_TRUE(session->document().visibleItems(clock, session->currentSourceID()).empty());
    middleStroke(3);
    EXPECT_EQ(session->document().items[1].sourceID, kSourceB);
    clock = 4;
    session->switchSource(kSourceA);
    const std::vector<LiveAnnotationItem> visible = session->document().visibleItems(clock, kSourceA);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].sourceID, kSourceA);
    EXPECT_TRUE(session->document().clears.empty());
}

// ---- pointer

TEST_F(SessionFixture, PointerSamplesAreRateLimitedByMediaTime) {
    for (int i = 0; i <= 100; ++i) {
        clock = i / 100.0;
        session->handle(Event::move({0.5, clock}));
    }
    const std::vector<PointerSample>& samples = session->pointerSamples();
    ASSERT_EQ(samples.size(), 26u);
    // Fields are t, x, y and visible; the first move at time 0 is at (0.5, 0).
    EXPECT_EQ(samples[0], (PointerSample{0, 0.5, 0, true}));
    EXPECT_DOUBLE_EQ(samples[1].t, 0.04);
    EXPECT_DOUBLE_EQ(samples.back().t, 1.0);
    EXPECT_EQ(session->pointerTrail().size(), 24u);
    EXPECT_EQ(session->lastPointerSampleTime(), 1.0);
}

// The limit follows media time, so with the clock held at 2 only the first of the 50 moves is
// recorded.
TEST_F(SessionFixture, AFrozenClockRecordsOneSample) {
    clock = 2;
    for (int i = 0; i < 50; ++i)
        session->handle(Event::move({i / 100.0, 0.5}));
    EXPECT_EQ(session->pointerSamples().size(), 1u);
}

// The hide at 1.01 is recorded despite the rate limit; the hides at 1.5 add nothing because the
// pointer is already hidden.
TEST_F(SessionFixture, HidingThePointerRecordsOneInvisibleSampleAtItsLastPlace) {
    clock = 1;
    session->handle(Event::move({0.3, 0.4}));
    clock = 1.01;  // within the rate limit: not a reason to skip
    session->handle(Event::hidePointer());
    clock = 1.5;
    session->handle(Event::hidePointer());
    session->hidePointer();
    const std::vector<PointerSample>& samples = session->pointerSamples();
    ASSERT_EQ(samples.size(), 2u);
    // The invisible sample keeps the last visible position.
    EXPECT_EQ(samples[1], (PointerSample{1.01, 0.3, 0.4, false}));
    EXPECT_FALSE(session->pointer());
    EXPECT_TRUE(session->pointerTrail().empty());
    // The invisible sample does not move lastPointerSampleTime, which stays at the last visible
    // sample.
    EXPECT_EQ(session->lastPointerSampleTime(), 1.0);
}

TEST_F(SessionFixture, TheRecentTrailIsTheLastQuarterSecondOldestFirst) {
    const std::vector<double> times{1.0, 1.2, 1.3, 1.45, 1.5};
    for (double t : times) {
        clock = t;
        session->handle(Event::move({t - 1, 0.5}));
    }
    clock = 1.54;
    const std::vector<NormalizedPoint> recent = session->recentTrailPoints();
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_DOUBLE_EQ(recent[0].x, 0.3);
    EXPECT_DOUBLE_EQ(recent[2].x, 0.5);
}

// ---- the finished document

TEST_F(SessionFixture, TheFinishedDocumentClosesTheShapeInProgressAndSortsByTime) {
    session->setMode(AnnotationMode::annotate);
    clock = 1;  // a stroke that begins first and is added after a text mark
    session->handle(Event::begin({0.6, 0.6}));
    clock = 2;
    session->handle(Event::begin({0.3, 0.3}), AnnotationTool::text);
    session->updateText(*session->editingTextID(), QStringLiteral("Hi"));
    clock = 3;
    session->handle(Event::end());
    stroke({0.2, 0.5}, {0.8, 0.5}, 5, 5);  // the clock stands still at 5
    stroke({0.2, 0.6}, {0.8, 0.6}, 5, 5);
    ASSERT_TRUE(session->clear(LiveAnnotationClear::Reason::manual));
    ASSERT_TRUE(session->clear(LiveAnnotationClear::Reason::manual));  // marks of 5 still show at 5
    session->setTool(AnnotationTool::ellipse);
    clock = 6;
    // Its release never comes; the ellipse stays in progress, too small to be kept on a normal
    // release.
    session->handle(Event::begin({0.5, 0.5}));  // a tiny shape still being drawn
    clock = 6.5;
    const LiveAnnotationDocument before = session->document();
    ASSERT_EQ(before.items[0].kind, LiveAnnotationItem::Kind::text);

    // finishedDocument orders items by t and closes the open shape at the current clock:
    // drawDuration 6.5 minus 6 gives 0.5, and the size cutoff is not applied.
    const FinishedAnnotations finished = session->finishedDocument();
    const std::vector<LiveAnnotationItem>& items = finished.document.items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], before.items[1]);
    EXPECT_EQ(items[1], before.items[0]);
    EXPECT_EQ(items[2], before.items[2]);
    EXPECT_EQ(items[3], before.items[3]);
    EXPECT_EQ(items[4].kind, LiveAnnotationItem::Kind::ellipse);
    EXPECT_EQ(items[4].drawDuration, 0.5);
    EXPECT_EQ(finished.document.clears, before.clears);
    EXPECT_EQ(finished.pointerSamples, session->pointerSamples());

    // Building the finished document leaves the live session untouched, shape in progress
    // included.
    EXPECT_EQ(session->document(), before);
    EXPECT_TRUE(session->inProgress());
}

// ---- notifications

TEST_F(SessionFixture, OnChangeFollowsEveryRedrawnAssignmentAndSignalsOnlyRealChanges) {
    QSignalSpy toolSpy(session.get(), &LiveAnnotationSession::toolChanged);
    QSignalSpy handSpy(session.get(), &LiveAnnotationSession::handControlsChanged);
    QSignalSpy colorSpy(session.get(), &LiveAnnotationSession::colorChanged);
    QSignalSpy widthSpy(session.get(), &LiveAnnotationSession::lineWidthChanged);
    changes = 0;

    session->setTool(AnnotationTool::pen);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(toolSpy.count(), 0);

    session->setHandControls(HandControlMode::off);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(handSpy.count(), 0);
    session->setHandControls(HandControlMode::pointer);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(handSpy.count(), 1);

    // Color, line width and source ID setters do not call onChange, so changes stays at 3, yet
    // color and width signal once per real change.
    session->setColor({0.1, 0.2, 0.3});
    session->setLineWidth(0.01);
    session->setCurrentSourceID(kSourceB);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(colorSpy.count(), 1);
    EXPECT_EQ(widthSpy.count(), 1);
    session->setColor({0.1, 0.2, 0.3});
    EXPECT_EQ(colorSpy.count(), 1);

    session->setTool(AnnotationTool::arrow);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(toolSpy.count(), 1);
}

// Each move calls onChange, but the repeated position at the same clock changes neither the
// pointer nor the samples, so each signal fires once.
TEST_F(SessionFixture, AMovingPointerRedrawsEachTimeButSignalsOnlyOnAMove) {
    QSignalSpy pointerSpy(session.get(), &LiveAnnotationSession::pointerChanged);
    QSignalSpy samplesSpy(session.get(), &LiveAnnotationSession::pointerSamplesChanged);
    changes = 0;
    session->handle(Event::move({0.5, 0.5}));
    session->handle(Event::move({0.5, 0.5}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(pointerSpy.count(), 1);
    EXPECT_EQ(samplesSpy.count(), 1);
}

// ---- empty text marks

enum class TextEditEnding { toolChange, clear, sourceSwitch, finish };

// kept is whether the mark should still exist after the edit ends; typed, when not empty, is
// entered before the ending.
struct TextEndingCase {
    std::string_view name;
    TextEditEnding ending;
    QString typed;
    bool kept;
};

// Each case starts a text mark at 1 and ends the edit at 2.
class TextMarkEnding : public SessionFixture, public testing::WithParamInterface<TextEndingCase> {};

TEST_P(TextMarkEnding, KeepsAMarkOnlyWhenItHoldsText) {
    const TextEndingCase& c = GetParam();
    session->setMode(AnnotationMode::annotate);
    session->setTool(AnnotationTool::text);
    clock = 1;
    session->handle(Event::begin({0.3, 0.3}));
    const QUuid id = *session->editingTextID();
    if (!c.typed.isEmpty())
        session->updateText(id, c.typed);
    // Counted after the mark's own step, so only the clear's possible step is added below.
    const std::size_t undoSteps = session->undoStack().size();

    clock = 2;
    switch (c.ending) {
    case TextEditEnding::toolChange: session->setTool(AnnotationTool::pen); break;
    case TextEditEnding::clear: session->clear(LiveAnnotationClear::Reason::manual); break;
    case TextEditEnding::sourceSwitch: session->switchSource(kSourceB); break;
    case TextEditEnding::finish: break;
    }
    // The finish case reads finishedDocument, because the live document still holds the mark while
    // the edit is open.
    const LiveAnnotationDocument outcome = c.ending == TextEditEnding::finish ? session->finishedDocument().document : session->document();

    EXPECT_EQ(outcome.item(id).has_value(), c.kept);
    if (c.kept) {
        EXPECT_EQ(outcome.item(id)->text, c.typed);
    }
    if (c.ending != TextEditEnding::finish) {
        EXPECT_FALSE(session->editingTextID());
        // Removing an empty mark takes no step, and a clear takes one only when the typed mark
        // leaves something visible to clear.
        EXPECT_EQ(session->undoStack().size(), undoSteps + (c.ending == TextEditEnding::clear && c.kept ? 1 : 0));
    }
}

// Every ending is paired with an empty and a typed mark.
INSTANTIATE_TEST_SUITE_P(
    Endings, TextMarkEnding,
    testing::Values(TextEndingCase{"EmptyAfterToolChange", TextEditEnding::toolChange, {}, false},
                    TextEndingCase{"EmptyAfterClear", TextEditEnding::clear, {}, false},
                    TextEndingCase{"EmptyAfterSourceSwitch", TextEditEnding::sourceSwitch, {}, false},
                    TextEndingCase{"EmptyInFinishedDocument", TextEditEnding::finish, {}, false},
                    TextEndingCase{"TypedAfterToolChange", TextEditEnding::toolChange, QStringLiteral("Hi"), true},
                    TextEndingCase{"TypedAfterClear", TextEditEnding::clear, QStringLiteral("Hi"), true},
                    TextEndingCase{"TypedAfterSourceSwitch", TextEditEnding::sourceSwitch, QStringLiteral("Hi"), true},
                    TextEndingCase{"TypedInFinishedDocument", TextEditEnding::finish, QStringLiteral("Hi"), true}),
    [](const testing::TestParamInfo<TextEndingCase>& info) { return std::string(info.param.name); });

// The text mark at 1 takes its own undo step while still empty, and the stroke at 2 begins before
// the edit is committed.
TEST_F(SessionFixture, AnEmptyTextMarkBroughtBackByUndoIsLeftOutOfTheFinishedDocument) {
    session->setMode(AnnotationMode::annotate);
    clock = 1;
    session->handle(Event::begin({0.3, 0.3}), AnnotationTool::text);
    middleStroke(2);  // its undo step holds the empty mark
    // Committing removes the empty mark, leaving only the stroke.
    session->commitTextEdit();
    EXPECT_EQ(session->document().items.size(), 1u);
    // Undoing the stroke brings the empty text mark back into the live document.
    session->undo();
    ASSERT_EQ(session->document().items.size(), 1u);
    EXPECT_EQ(session->document().items[0].kind, LiveAnnotationItem::Kind::text);
    // finishedDocument leaves out the empty mark, however it returned.
    EXPECT_TRUE(session->finishedDocument().document.items.empty());
}

}  // namespace

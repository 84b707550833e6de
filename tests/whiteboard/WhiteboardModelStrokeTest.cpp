/*
 * Tests the pen and eraser paths of WhiteboardModel through the shared fixture, which records
 * every content callback in contentCalls and offers helpers such as drawStroke. A stroke starts
 * with beginStroke, grows with continueStroke and is committed by endStroke; the tests check point
 * spacing, the order and contents of the callbacks, undo entries and eraser reach. forgetCalls
 * empties the recorded calls, so later counts cover only the step under test. Item helpers place
 * images, texts, arrows and rectangles to show that the eraser leaves them alone.
 */
#include "whiteboard/WhiteboardModel.h"

#include "WhiteboardModelFixture.h"

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo {
namespace {

using WhiteboardModelStrokeTest = test::WhiteboardModelFixture;

// One continueStroke after a stroke begun at (100, 100); added says whether the point joined the
// stroke and fired a callback.
struct StrokeSpacingCase {
    std::string_view name;
    QPointF next;  // after a stroke begun at (100, 100)
    bool added;
};

// Together the cases put the minimum spacing at 1.5 units, inclusive: 1.5 away is kept and 1.49 is
// dropped. The diagonal (101.1, 101.1) moves only 1.1 on each axis but is sqrt(2.42) ≈ 1.556 away,
// so it is kept. That shows the check uses Euclidean distance, not each axis on its own.
const StrokeSpacingCase kStrokeSpacingCases[] = {
    {"SamePointDropped", {100, 100}, false},
    {"ExactlySpacingKept", {101.5, 100}, true},
    {"JustUnderSpacingDropped", {100, 101.49}, false},
    {"DiagonalOverSpacingKept", {101.1, 101.1}, true},
};

class WhiteboardStrokeSpacingTest : public test::WhiteboardModelFixture,
                                    public ::testing::WithParamInterface<StrokeSpacingCase> {};

TEST_P(WhiteboardStrokeSpacingTest, ContinueStrokeKeepsOnlyRealMovement) {
    const StrokeSpacingCase& c = GetParam();
    model.beginStroke({100, 100});
    // Drops the callback from beginStroke so the count below reflects continueStroke alone.
    forgetCalls();
    model.continueStroke(c.next);
    EXPECT_EQ(model.activeStroke()->points.size(), c.added ? 2 : 1);
    EXPECT_EQ(contentCalls.size(), c.added ? 1u : 0u);
}

// The generator turns each case's name into the test name suffix, for example
// Points/WhiteboardStrokeSpacingTest.ContinueStrokeKeepsOnlyRealMovement/SamePointDropped.
INSTANTIATE_TEST_SUITE_P(Points, WhiteboardStrokeSpacingTest, ::testing::ValuesIn(kStrokeSpacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no stroke in progress, both calls are no-ops: nothing is committed, no undo entry is pushed
// and no callback fires.
TEST_F(WhiteboardModelStrokeTest, WithoutAStrokeContinuingAndEndingChangeNothing) {
    model.continueStroke({10, 10});
    model.endStroke();
    EXPECT_FALSE(model.activeStroke());
    EXPECT_TRUE(model.document().strokes.isEmpty());
    EXPECT_TRUE(model.undoStack().isEmpty());
    EXPECT_EQ(callbackCalls(), 0);
}

TEST_F(WhiteboardModelStrokeTest, OnePointStrokeIsCommittedWithTheSettingsAndOneUndoRemovesIt) {
    model.setColor({0.5, 0.25, 1});
    model.setLineWidth(9);
    model.beginStroke({40, 60});
    model.endStroke();
    ASSERT_EQ(model.document().strokes.size(), 1);
    const WhiteboardStroke& stroke = model.document().strokes[0];
    EXPECT_EQ(stroke.points, QList<QPointF>{QPointF(40, 60)});
    EXPECT_EQ(stroke.color, (WhiteboardColor{0.5, 0.25, 1}));
    EXPECT_EQ(stroke.width, 9);
    EXPECT_FALSE(model.activeStroke());

    // A single undo removes the committed stroke, so committing it pushed the board as it was
    // before.
    model.undo();
    EXPECT_TRUE(model.document().strokes.isEmpty());
}

// Traces the five callbacks: beginStroke (1 point), (10, 0) (2 points), and (10.5, 0), which is
// only 0.5 away and fires nothing. Then (20, 0) gives 3 points, and endStroke fires two calls. The
// first clears the active stroke and the second adds it to the document.
TEST_F(WhiteboardModelStrokeTest, ContentCallbackFollowsOneStrokeFromBeginningToCommit) {
    model.beginStroke({0, 0});
    model.continueStroke({10, 0});
    model.continueStroke({10.5, 0});  // dropped
    model.continueStroke({20, 0});
    model.endStroke();

    ASSERT_EQ(contentCalls.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(contentCalls[i].activeStroke) << i;
        EXPECT_EQ(contentCalls[i].activeStroke->points.size(), i + 1);
        EXPECT_TRUE(contentCalls[i].document.strokes.isEmpty());
    }
    EXPECT_FALSE(contentCalls[3].activeStroke);
    EXPECT_TRUE(contentCalls[3].document.strokes.isEmpty()) << "the stroke is absent between the two steps";
    EXPECT_FALSE(contentCalls[4].activeStroke);
    ASSERT_EQ(contentCalls[4].document.strokes.size(), 1);
    // The committed stroke equals the last active stroke exactly, id included, so endStroke
    // commits it unchanged.
    EXPECT_EQ(contentCalls[4].document.strokes[0], *contentCalls[2].activeStroke);
}

// The second beginStroke discards the stroke at (0, 0) without committing it.
TEST_F(WhiteboardModelStrokeTest, BeginningAgainReplacesTheStrokeInProgress) {
    model.beginStroke({0, 0});
    model.beginStroke({500, 500});
    model.endStroke();
    ASSERT_EQ(model.document().strokes.size(), 1);
    EXPECT_EQ(model.document().strokes[0].points.first(), QPointF(500, 500));
}

// Clearing the active stroke fires one content callback and leaves no undo entry or committed
// stroke.
TEST_F(WhiteboardModelStrokeTest, CancellingIsAssigningNoStroke) {
    model.beginStroke({0, 0});
    forgetCalls();
    model.setActiveStroke(std::nullopt);
    EXPECT_EQ(contentCalls.size(), 1u);
    EXPECT_TRUE(model.undoStack().isEmpty());
    EXPECT_TRUE(model.document().strokes.isEmpty());
}

// The eraser's reach grows with the stroke's width. With width 4 it reaches 12 and with width 20
// it reaches 20, which fits a radius of 10 plus half the width in both cases (10 + 2 and 10 + 10).
struct EraserReachCase {
    std::string_view name;
    double width;
    double distance;  // from the stroke's line
    bool erased;
};

const EraserReachCase kEraserReachCases[] = {
    {"DefaultWidthAtTwelve", 4, 12, true},
    {"DefaultWidthJustBeyondTwelve", 4, 12.01, false},
    {"WideStrokeAtTwenty", 20, 20, true},
    {"WideStrokeJustBeyondTwenty", 20, 20.01, false},
};

class WhiteboardEraserReachTest : public test::WhiteboardModelFixture,
                                  public ::testing::WithParamInterface<EraserReachCase> {};

TEST_P(WhiteboardEraserReachTest, ErasesWithinTheRadiusPlusHalfTheWidth) {
    const EraserReachCase& c = GetParam();
    model.setLineWidth(c.width);
    drawStroke({{100, 100}, {300, 100}});
    // drawStroke already pushed undo entries, so the depth is taken after it and only the erase's
    // own entry is counted.
    const qsizetype depth = model.undoStack().size();
    forgetCalls();
    // The point sits straight below the middle of the horizontal segment from (100, 100) to (300,
    // 100), so its distance to the line is exactly c.distance.
    model.erase({200, 100 + c.distance});
    EXPECT_EQ(model.document().strokes.isEmpty(), c.erased);
    EXPECT_EQ(model.undoStack().size(), depth + (c.erased ? 1 : 0));
    EXPECT_EQ(contentCalls.size(), c.erased ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Reach, WhiteboardEraserReachTest, ::testing::ValuesIn(kEraserReachCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first and third strokes cross at (100, 100), and the stroke at y 500 is far away. One erase
// there removes both crossing strokes under a single undo entry.
TEST_F(WhiteboardModelStrokeTest, OverlappingStrokesGoInOneStepAndOneUndoRestoresBoth) {
    drawStroke({{0, 100}, {200, 100}});
    const QUuid kept = drawStroke({{0, 500}, {200, 500}});
    drawStroke({{100, 0}, {100, 200}});
    const WhiteboardDocument before = model.document();
    const qsizetype depth = model.undoStack().size();

    model.erase({100, 100});
    ASSERT_EQ(model.document().strokes.size(), 1);
    EXPECT_EQ(model.document().strokes[0].id, kept);
    EXPECT_EQ(model.undoStack().size(), depth + 1);
    model.undo();
    EXPECT_EQ(model.document(), before);
}

TEST_F(WhiteboardModelStrokeTest, ErasingOverItemsRemovesNothing) {
    placeImage({400, 300});
    placeText({100, 700}, QStringLiteral("Note"));
    placeArrow({1000, 100}, {1200, 100});
    placeRectangle(QRectF(1000, 500, 200, 200));
    const WhiteboardDocument before = model.document();
    const qsizetype depth = model.undoStack().size();
    forgetCalls();

    // None of these points lies on a stroke, so no erase call changes the document, pushes undo or
    // fires a callback.
    for (QPointF point : {QPointF(800, 500), QPointF(110, 710), QPointF(1100, 100), QPointF(1000, 600)})
        model.erase(point);
    EXPECT_EQ(model.document(), before);
    EXPECT_EQ(model.undoStack().size(), depth);
    EXPECT_EQ(callbackCalls(), 0);
}

// Undo replaces the document but keeps the stroke in progress, so the stroke drawn before it is
// gone. endStroke then commits the two-point stroke onto the restored, empty board.
TEST_F(WhiteboardModelStrokeTest, StrokeInProgressSurvivesAnUndoAndIsCommittedOnTheRestoredBoard) {
    drawStroke({{0, 0}, {50, 50}});
    model.beginStroke({300, 300});
    model.continueStroke({320, 300});
    model.undo();
    ASSERT_TRUE(model.activeStroke());
    EXPECT_TRUE(model.document().strokes.isEmpty());
    model.endStroke();
    ASSERT_EQ(model.document().strokes.size(), 1);
    EXPECT_EQ(model.document().strokes[0].points.size(), 2);
    EXPECT_EQ(model.document().strokes[0].points.first(), QPointF(300, 300));
}

}  // namespace
}  // namespace rendivo

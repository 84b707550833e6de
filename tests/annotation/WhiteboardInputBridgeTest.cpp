/*
 * Drives a WhiteboardInputBridge with synthetic hand events against a real whiteboard board on a
 * manual clock. Normalized points are scaled to the board: on this board 0.25 × 1600 gives 400 and
 * 0.5 × 1000 gives 500. The tests cover the pointer and its trail, how a begin ends a text edit,
 * strokes as undo steps, the undo gesture with its flash and log line, and input that arrives
 * after the board is gone.
 */
#include "annotation/WhiteboardInputBridge.h"

#include "platform/ManualTimeSource.h"
#include "recording/HeadlessStandIns.h"
#include "whiteboard/WhiteboardBoardContent.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardModel.h"

#include "support/LogCapture.h"

#include "InputEventName.h"

#include <gtest/gtest.h>

#include <QtNumeric>

#include <memory>

using namespace rendivo;

namespace {

using rendivo::test::Event;

// A 1600 × 1000 board of a take whose pointer style is the dot.
class WhiteboardInputBridgeTest : public ::testing::Test {
protected:
    void send(std::initializer_list<Event> events) {
        for (const Event& event : events)
            bridge->handle(event);
    }
    WhiteboardModel& model() { return board->model(); }
    // Returns zero when there is no pointer, so a test can check the trail without dereferencing
    // an empty pointer.
    std::size_t trailSize() { return model().pointer() ? model().pointer()->trail.size() : 0; }

    ManualTimeSource time;
    WhiteboardImageCache cache;
    // The board is held through a unique_ptr so that a test can destroy it while the bridge still
    // exists.
    std::unique_ptr<WhiteboardBoardContent> board = std::make_unique<WhiteboardBoardContent>(time, cache);
    std::unique_ptr<WhiteboardInputBridge> bridge = WhiteboardInputBridge::forBoard(*board, PointerStyle::dot);
};

TEST_F(WhiteboardInputBridgeTest, MovesShowThePointerWithATrailOfTwelve) {
    send({Event::move({0.25, 0.5})});
    ASSERT_TRUE(model().pointer());
    EXPECT_EQ(model().pointer()->point, QPointF(400, 500));
    EXPECT_EQ(model().pointer()->style, PointerStyle::dot);
    EXPECT_EQ(trailSize(), 1u);

    // Thirteen moves are sent in all, and only the last twelve are kept. The front of the trail is
    // therefore 0.01 × 1600 = 16 and the back is 0.12 × 1600 = 192.
    for (int i = 1; i <= 12; ++i)
        send({Event::move({i / 100.0, 0.5})});
    ASSERT_EQ(trailSize(), 12u);
    EXPECT_EQ(model().pointer()->trail.front(), QPointF(16, 500));
    EXPECT_EQ(model().pointer()->trail.back(), QPointF(192, 500));

    send({Event::hidePointer()});
    EXPECT_FALSE(model().pointer());
    send({Event::move({0.5, 0.5})});
    // Hiding the pointer discards its trail, so the next move starts a new trail of one point.
    EXPECT_EQ(trailSize(), 1u);

    const auto before = model().pointer();
    // Events with NaN or infinite coordinates neither move the pointer nor start a stroke.
    send({Event::move({qQNaN(), 0.5}), Event::drag({0.5, qInf()}), Event::begin({qQNaN(), qQNaN()})});
    EXPECT_EQ(model().pointer(), before);
    EXPECT_FALSE(model().activeStroke());
}

TEST_F(WhiteboardInputBridgeTest, BeginTakesThePenAndEndsTheTextEdit) {
    model().addText(QPointF(50, 50));  // leaves an empty text edited under `select`
    ASSERT_EQ(model().tool(), WhiteboardTool::select);
    ASSERT_TRUE(model().editingTextID());
    // The stroke starts at the begin point, 0.5 × 1600 = 800, while the pointer stays at the
    // earlier move point, 0.1 × 1600 = 160. The empty text whose edit is ended leaves no item
    // behind.
    send({Event::move({0.1, 0.1}), Event::begin({0.5, 0.5})});
    EXPECT_EQ(model().tool(), WhiteboardTool::pen);
    EXPECT_FALSE(model().editingTextID());
    EXPECT_TRUE(model().document().items.isEmpty());
    ASSERT_TRUE(model().activeStroke());
    EXPECT_EQ(model().activeStroke()->points, QList<QPointF>{QPointF(800, 500)});
    EXPECT_EQ(model().pointer()->point, QPointF(160, 100));
    EXPECT_EQ(trailSize(), 1u);
}

TEST_F(WhiteboardInputBridgeTest, AStrokeIsOneUndoStepAndACancelLeavesNothing) {
    struct Case {
        const char* name;
        Event last;
        qsizetype strokes;
    };
    for (const Case& c : {Case{"end", Event::end(), 1}, Case{"cancel", Event::cancel(), 0}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty document and measures the undo depth relative to its own
        // start, so the end case does not affect the cancel case.
        model().setDocument(WhiteboardDocument{});
        const qsizetype undoDepth = model().undoStack().size();
        // A begin followed by two drags gives three points. An end then commits one stroke and one
        // undo step, while a cancel commits neither.
        send({Event::begin({0.1, 0.1}), Event::drag({0.2, 0.1}), Event::drag({0.3, 0.2}), c.last});
        EXPECT_EQ(model().document().strokes.size(), c.strokes);
        EXPECT_EQ(model().undoStack().size(), undoDepth + c.strokes);
        EXPECT_FALSE(model().activeStroke());
        if (c.strokes) {
            EXPECT_EQ(model().document().strokes.front().points.size(), 3);
        }
    }
}

TEST_F(WhiteboardInputBridgeTest, TheUndoGestureUndoesFlashesAndLogs) {
    model().addText(QPointF(50, 50));
    model().updateText(*model().editingTextID(), QStringLiteral("kept"));
    send({Event::begin({0.1, 0.1}), Event::drag({0.2, 0.1}), Event::end()});
    send({Event::undoHold(0.5)});
    EXPECT_EQ(model().undoHoldProgress(), 0.5);

    test::LogCapture log("hand");
    send({Event::undo()});
    EXPECT_TRUE(model().document().strokes.isEmpty());
    EXPECT_EQ(model().document().items.size(), 1);
    EXPECT_FALSE(model().undoHoldProgress());
    EXPECT_TRUE(model().isUndoFlashVisible());
    // The flash lasts exactly kUndoFlashNs on the manual clock.
    time.advance(WhiteboardModel::kUndoFlashNs);
    EXPECT_FALSE(model().isUndoFlashVisible());

    // The first undo removed the stroke, so each of the three undos logs zero strokes left. An
    // undo on an empty history still flashes.
    send({Event::undo(), Event::undo()});  // the text, then an empty history
    EXPECT_TRUE(model().document().isEmpty());
    EXPECT_TRUE(model().isUndoFlashVisible());
    EXPECT_EQ(log.count(QStringLiteral("default: Gesture undo on the whiteboard (0 strokes left)")), 3);

    send({Event::undoHold(std::nullopt)});
    EXPECT_FALSE(model().undoHoldProgress());
}

TEST_F(WhiteboardInputBridgeTest, InputAfterTheBoardIsGoneIsDropped) {
    // Once the board is destroyed, the bridge must drop every kind of event.
    board.reset();
    send({Event::move({0.5, 0.5}), Event::begin({0.5, 0.5}), Event::drag({0.6, 0.5}), Event::end(), Event::undo(),
          Event::hidePointer()});

    // A bridge made for a plain board content, which is not a whiteboard, clears no pointer when a
    // stroke begins.
    HeadlessBoardContent plain;
    auto plainBridge = WhiteboardInputBridge::forBoard(plain, PointerStyle::laser);
    plainBridge->handle(Event::begin({0.5, 0.5}));
    EXPECT_EQ(plain.pointerClears(), 0);
}

}  // namespace

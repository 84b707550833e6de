/*
 * Tests WhiteboardModel's state handling through the fixture, which records content and pointer
 * callbacks and drives time with a manual source. The tests cover the initial values, and Qt
 * signals that fire only on real changes, while the fixture's callbacks fire on every assignment.
 * They also cover the bounded undo stack and its newest-first restore, and clear running as two
 * steps under one undo entry. Further tests cover tool changes ending text editing and removing
 * blank texts, selection after undo, and the undo confirmation flash. The flash timer must extend
 * on each flash and release its timer even if the model is destroyed early.
 */
#include "whiteboard/WhiteboardModel.h"

#include "WhiteboardModelFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo {
namespace {

// time.advance takes nanoseconds; one board millisecond is 1,000,000 ns.
constexpr std::int64_t kBoardMillisecondNs = 1'000'000;

using WhiteboardModelStateTest = test::WhiteboardModelFixture;

TEST_F(WhiteboardModelStateTest, NewModelHoldsTheInitialValues) {
    EXPECT_EQ(model.document(), WhiteboardDocument{});
    EXPECT_EQ(model.document().canvasSize, QSizeF(1600, 1000));
    EXPECT_EQ(model.tool(), WhiteboardTool::pen);
    EXPECT_EQ(model.color(), (WhiteboardColor{0.12, 0.12, 0.14}));
    EXPECT_EQ(model.lineWidth(), 4);
    EXPECT_EQ(model.fontSize(), 40);
    EXPECT_TRUE(model.showsAssetTray());
    EXPECT_FALSE(model.selectedItemID());
    EXPECT_FALSE(model.selectedItem());
    EXPECT_FALSE(model.editingTextID());
    EXPECT_FALSE(model.activeStroke());
    EXPECT_FALSE(model.draftItem());
    EXPECT_FALSE(model.pointer());
    EXPECT_FALSE(model.undoHoldProgress());
    // exactlyEqual is used because QPointF's == is a fuzzy comparison.
    EXPECT_TRUE(exactlyEqual(model.draftAnchor(), QPointF(0, 0)));
    EXPECT_TRUE(model.undoStack().isEmpty());
    EXPECT_FALSE(model.isUndoFlashVisible());
}

// Each setter is first given the value it already holds and must stay silent. The repeated
// setUndoHoldProgress(0.5) must not emit a second signal.
TEST_F(WhiteboardModelStateTest, PropertiesNotifyOnlyOnARealChange) {
    QSignalSpy tool(&model, &WhiteboardModel::toolChanged);
    QSignalSpy color(&model, &WhiteboardModel::colorChanged);
    QSignalSpy lineWidth(&model, &WhiteboardModel::lineWidthChanged);
    QSignalSpy tray(&model, &WhiteboardModel::showsAssetTrayChanged);
    QSignalSpy document(&model, &WhiteboardModel::documentChanged);
    QSignalSpy progress(&model, &WhiteboardModel::undoHoldProgressChanged);

    model.setTool(WhiteboardTool::pen);
    model.setColor(WhiteboardModel::kInitialColor);
    model.setLineWidth(4);
    model.setShowsAssetTray(true);
    model.setDocument(WhiteboardDocument{});
    model.setUndoHoldProgress(std::nullopt);
    EXPECT_EQ(tool.count() + color.count() + lineWidth.count() + tray.count() + document.count() + progress.count(), 0);

    model.setTool(WhiteboardTool::eraser);
    model.setColor({1, 0, 0});
    model.setLineWidth(9);
    model.setShowsAssetTray(false);
    model.setUndoHoldProgress(0.5);
    model.setUndoHoldProgress(0.5);
    EXPECT_EQ(tool.count(), 1);
    EXPECT_EQ(color.count(), 1);
    EXPECT_EQ(lineWidth.count(), 1);
    EXPECT_EQ(tray.count(), 1);
    EXPECT_EQ(progress.count(), 1);
}

// Pushes 101 snapshots, numbered 0 to 100, into a stack capped at 100, so numbered(0) is evicted
// and first() is the oldest survivor. Each undo pops the newest snapshot, which restores 100 down
// to 1.
TEST_F(WhiteboardModelStateTest, UndoStackKeepsTheNewestHundredAndRestoresThemInReverse) {
    auto numbered = [](int n) {
        WhiteboardDocument document;
        document.canvasSize = QSizeF(100 + n, 100);
        return document;
    };
    for (int n = 0; n <= 100; ++n) {
        model.setDocument(numbered(n));
        model.pushUndo();
    }
    ASSERT_EQ(model.undoStack().size(), 100);
    EXPECT_EQ(model.undoStack().first(), numbered(1));  // the first push is gone
    // A document not on the stack, so the first undo visibly replaces it with numbered(100).
    model.setDocument(numbered(999));
    for (int n = 100; n >= 1; --n) {
        model.undo();
        ASSERT_EQ(model.document(), numbered(n)) << n;
    }
    EXPECT_TRUE(model.undoStack().isEmpty());

    // Once the stack is empty, undo leaves numbered(1) in place and fires no callback.
    forgetCalls();
    model.undo();
    EXPECT_EQ(model.document(), numbered(1));
    EXPECT_EQ(callbackCalls(), 0);
}

TEST_F(WhiteboardModelStateTest, UndoOnAnEmptyStackCallsNothing) {
    QSignalSpy document(&model, &WhiteboardModel::documentChanged);
    model.undo();
    EXPECT_EQ(callbackCalls(), 0);
    EXPECT_EQ(document.count(), 0);
}

// An empty board gives clear nothing to remove, so it records no undo entry.
TEST_F(WhiteboardModelStateTest, ClearOfAnEmptyBoardPushesAndCallsNothing) {
    model.clear();
    EXPECT_TRUE(model.undoStack().isEmpty());
    EXPECT_EQ(callbackCalls(), 0);
}

// clear reports two content callbacks: strokes go first while the items remain, then the items go.
// It pushes one undo entry, keeps the canvas size and drops the selection, which undo does not
// bring back.
TEST_F(WhiteboardModelStateTest, ClearEmptiesStrokesThenItemsAndOneUndoBringsBothBack) {
    drawStroke({{10, 10}, {50, 50}});
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 50, 50));
    const WhiteboardDocument before = model.document();
    const qsizetype depth = model.undoStack().size();
    forgetCalls();

    model.clear();
    ASSERT_EQ(contentCalls.size(), 2u);
    EXPECT_TRUE(contentCalls[0].document.strokes.isEmpty());
    EXPECT_EQ(contentCalls[0].document.items.size(), 1);
    EXPECT_TRUE(contentCalls[1].document.isEmpty());
    EXPECT_EQ(model.undoStack().size(), depth + 1);
    EXPECT_FALSE(model.selectedItemID());
    EXPECT_EQ(model.document().canvasSize, QSizeF(1600, 1000));

    model.undo();
    EXPECT_EQ(model.document(), before);
    EXPECT_FALSE(model.selectedItemID()) << "cleared by clear, not restored by undo";
    EXPECT_TRUE(firstItem(rectangle, model.document().items));
}

// ---- assignments ----

TEST_F(WhiteboardModelStateTest, SelectToolKeepsTheTextEditedAndEveryOtherToolEndsIt) {
    // For every tool, the loop resets to select and places a text and edits it, then switches.
    // Only select leaves editing on, and the non-empty text stays in the document either way.
    for (WhiteboardTool tool : kAllWhiteboardTools) {
        SCOPED_TRACE(json::enumName(tool).toStdString());
        model.setTool(WhiteboardTool::select);
        const QUuid text = placeText({100, 100}, QStringLiteral("Hello"));
        model.beginTextEditing(text);
        model.setTool(tool);
        EXPECT_EQ(model.editingTextID().has_value(), tool == WhiteboardTool::select);
        EXPECT_TRUE(firstItem(text, model.document().items)) << "a text with content stays";
    }
}

// Setting the tool already in use emits no toolChanged but still ends the text edit.
TEST_F(WhiteboardModelStateTest, AssigningTheCurrentToolOtherThanSelectStillEndsEditing) {
    const QUuid text = placeText({100, 100}, QStringLiteral("Hello"));
    model.setTool(WhiteboardTool::pen);
    model.setEditingTextID(text);
    QSignalSpy tool(&model, &WhiteboardModel::toolChanged);
    model.setTool(WhiteboardTool::pen);
    EXPECT_FALSE(model.editingTextID());
    EXPECT_EQ(tool.count(), 0);
}

struct ToolChangeTextCase {
    std::string_view name;
    QString typed;  // what the text holds when the tool changes
    bool kept;
};

// Texts made only of spaces, tabs or line breaks count as blank and are removed like an empty one.
const ToolChangeTextCase kToolChangeTextCases[] = {
    {"EmptyTextRemoved", QString(), false},
    {"SpacesRemoved", QStringLiteral("   "), false},
    {"LineBreaksAndTabsRemoved", QStringLiteral("\n\t \n"), false},
    {"WordKept", QStringLiteral("Hi"), true},
};

class WhiteboardModelToolChangeTest : public test::WhiteboardModelFixture,
                                      public ::testing::WithParamInterface<ToolChangeTextCase> {};

// addText starts editing the new text, which is why editingTextID can be read straight away.
// Ending the edit by a tool change never pushes undo. A blank text is removed with one content
// callback; a kept text stays selected with no callback.
TEST_P(WhiteboardModelToolChangeTest, ChoosingThePenFinishesTheEditedText) {
    const ToolChangeTextCase& c = GetParam();
    model.addText({300, 300});
    const QUuid id = *model.editingTextID();
    model.updateText(id, c.typed);
    const qsizetype depth = model.undoStack().size();
    forgetCalls();

    model.setTool(WhiteboardTool::pen);
    EXPECT_FALSE(model.editingTextID());
    EXPECT_EQ(firstItem(id, model.document().items).has_value(), c.kept);
    EXPECT_EQ(model.selectedItemID().has_value(), c.kept);
    EXPECT_EQ(model.undoStack().size(), depth) << "no undo entry either way";
    EXPECT_EQ(contentCalls.size(), c.kept ? 0u : 1u);
    if (c.kept) {
        EXPECT_EQ(firstItem(id, model.document().items)->text()->text, c.typed);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, WhiteboardModelToolChangeTest, ::testing::ValuesIn(kToolChangeTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Equal values are assigned again as fresh copies. The content callback fires for all three, while
// the Qt signals stay silent.
TEST_F(WhiteboardModelStateTest, SameStrokeDraftOrDocumentAssignedAgainStillReachesTheCallback) {
    model.beginStroke({5, 5});
    model.setDraftItem(WhiteboardRectangle{QUuid::createUuid(), QRectF(1, 1, 20, 20), {0, 0, 0}, 2});
    QSignalSpy stroke(&model, &WhiteboardModel::activeStrokeChanged);
    QSignalSpy draft(&model, &WhiteboardModel::draftItemChanged);
    QSignalSpy document(&model, &WhiteboardModel::documentChanged);
    forgetCalls();

    model.setActiveStroke(std::optional<WhiteboardStroke>(model.activeStroke()));
    model.setDraftItem(std::optional<WhiteboardItem>(model.draftItem()));
    model.setDocument(WhiteboardDocument(model.document()));
    ASSERT_EQ(contentCalls.size(), 3u);
    EXPECT_EQ(contentCalls[2].activeStroke, model.activeStroke());
    EXPECT_EQ(contentCalls[2].draftItem, model.draftItem());
    EXPECT_EQ(stroke.count() + draft.count() + document.count(), 0) << "views hear only of real changes";
}

// Only four of the eight calls differ from the pointer already held: the first nullopt and the
// repeated laser and clearPointer are ignored. A trail point moved by 0.000001 still counts as a
// change, so the comparison is exact. Pointer updates never reach the content callback.
TEST_F(WhiteboardModelStateTest, PointerReachesItsCallbackOnlyWhenItDiffers) {
    const WhiteboardPointer laser{{10, 10}, {{1, 1}, {5, 5}}, PointerStyle::laser};
    model.setPointer(std::nullopt);
    model.setPointer(laser);
    model.setPointer(laser);
    WhiteboardPointer movedTrail = laser;
    movedTrail.trail[0] = QPointF(1, 1.000001);
    model.setPointer(movedTrail);
    WhiteboardPointer otherStyle = movedTrail;
    otherStyle.style = PointerStyle::spotlight;
    model.setPointer(otherStyle);
    model.clearPointer();
    model.clearPointer();

    ASSERT_EQ(pointerCalls.size(), 4u);
    EXPECT_EQ(pointerCalls[0], laser);
    EXPECT_EQ(pointerCalls[1], movedTrail);
    EXPECT_EQ(pointerCalls[2], otherStyle);
    EXPECT_FALSE(pointerCalls[3]);
    EXPECT_TRUE(contentCalls.empty());
}

// The first undo removes the second rectangle, so its selection is cleared. Undoing the colour
// change keeps the first rectangle, so its selection survives. selectedItem reads the restored
// colour from the document.
TEST_F(WhiteboardModelStateTest, UndoClearsTheSelectionOnlyWhenTheItemIsGone) {
    model.setTool(WhiteboardTool::select);
    const QUuid first = placeRectangle(QRectF(0, 0, 100, 100));
    const QUuid second = placeRectangle(QRectF(200, 200, 100, 100));
    EXPECT_EQ(model.selectedItemID(), second);
    model.undo();  // back to the board with only the first
    EXPECT_FALSE(model.selectedItemID());

    model.selectItem({50, 50});
    ASSERT_EQ(model.selectedItemID(), first);
    model.applyColor({0, 0, 1});
    model.undo();
    EXPECT_EQ(model.selectedItemID(), first);
    EXPECT_EQ(model.selectedItem()->rectangle()->color, model.document().items[0].rectangle()->color);
}

// Undo restores only the document: text editing ends, but the tool and line width set since then
// stay.
TEST_F(WhiteboardModelStateTest, UndoEndsEditingButLeavesTheToolAndSettings) {
    model.setTool(WhiteboardTool::select);
    model.addText({10, 10});
    model.setLineWidth(7);
    model.undo();
    EXPECT_FALSE(model.editingTextID());
    EXPECT_EQ(model.tool(), WhiteboardTool::select);
    EXPECT_EQ(model.lineWidth(), 7);
}

// ---- the undo confirmation ----

TEST_F(WhiteboardModelStateTest, FlashesKeepTheConfirmationUntilAfterTheLatest) {
    // The first flash shows the confirmation and the second, 500 ms later, restarts its timer. The
    // flash hides 900 ms after the latest flash, at 1.4 s, not after the first one. The signal
    // fires once on show and once on hide, and no timer is left pending.
    QSignalSpy visible(&model, &WhiteboardModel::isUndoFlashVisibleChanged);
    model.flashUndo();
    EXPECT_TRUE(model.isUndoFlashVisible());
    time.advance(500 * kBoardMillisecondNs);
    model.flashUndo();
    time.advance(899 * kBoardMillisecondNs);  // 1.399 s after the first flash
    EXPECT_TRUE(model.isUndoFlashVisible());
    time.advance(1 * kBoardMillisecondNs);
    EXPECT_FALSE(model.isUndoFlashVisible());
    EXPECT_EQ(visible.count(), 2) << "shown once, hidden once";
    EXPECT_EQ(time.pendingTimers(), 0);
}

// Destroying the model during a flash must cancel its pending timer, so advancing well past
// kUndoFlashNs runs nothing against freed memory.
TEST(WhiteboardModelFlashLifetime, ModelDestroyedDuringAFlashIsLeftAlone) {
    ManualTimeSource time;
    // The image cache loader finds no image for any path; the flash does not need images.
    WhiteboardImageCache cache{[](const QString&) { return std::optional<QImage>(); }};
    auto model = std::make_unique<WhiteboardModel>(time, cache);
    model->flashUndo();
    model.reset();
    time.advance(WhiteboardModel::kUndoFlashNs * 2);  // under ASan, a touch of the model would be reported
    EXPECT_EQ(time.pendingTimers(), 0);
}

}  // namespace
}  // namespace rendivo

/*
 * Drives WhiteboardInteractionLayer directly with drag values given in view points, at a layer
 * scale of 2, and checks what each tool's gesture leaves in the fixture's model. The drag and
 * click helpers turn a press, moves and a release into one change call per step and a final end
 * call. The tests cover selecting, the move threshold, moving and raising items, double clicks and
 * the drawing tools. They also cover the selection decoration with its resize, endpoint and remove
 * actions, and a scale of zero or NaN at which no gesture may change the model.
 */
#include "whiteboard/WhiteboardInteractionLayer.h"

#include "WhiteboardModelFixture.h"
#include "whiteboard/WhiteboardItemGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace rendivo {
namespace {

// Two view points per canvas unit, so that a gesture that forgets to divide
// by the scale lands somewhere else.
constexpr double kLayerScale = 2;

class WhiteboardInteractionLayerTest : public test::WhiteboardModelFixture {
protected:
    // A press at `start`, a change for each of `moves`, and the release at
    // the last place reached: all in view points.
    void drag(QPointF start, const QList<QPointF>& moves) {
        // The press is sent as a change whose start and location are the same point, so the layer
        // sees zero translation before any move.
        layer.canvasDragChanged(CanvasDragValue::between(start, start));
        QPointF last = start;
        for (const QPointF& move : moves) {
            layer.canvasDragChanged(CanvasDragValue::between(start, move));
            last = move;
        }
        // The end carries the last point reached; with no moves it is the press itself, which is
        // how click gets a zero-length drag.
        layer.canvasDragEnded(CanvasDragValue::between(start, last));
    }
    void click(QPointF at) { drag(at, {}); }
    // A view point over a canvas point.
    static QPointF onScreen(QPointF canvasPoint) { return canvasPoint * kLayerScale; }

    // Tests compare this before and after a gesture to count how many undo steps the gesture
    // pushed.
    qsizetype undoDepth() const { return model.undoStack().size(); }
    QRectF frameOf(const QUuid& id) const { return itemFrame(itemWithID(id)); }

    // Built on the fixture's model, so every gesture acts on the same board the assertions read.
    WhiteboardInteractionLayer layer{model, kLayerScale};
};

// ---- select ----

TEST_F(WhiteboardInteractionLayerTest, ClickSelectsTheItemAndAClickOnEmptyCanvasClearsTheSelection) {
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 100, 100));
    model.setTool(WhiteboardTool::select);
    model.setSelectedItemID(std::nullopt);

    // Canvas (150, 150) lies inside the rectangle spanning 100 to 200; canvas (600, 600) lies
    // outside every item.
    click(onScreen({150, 150}));
    EXPECT_EQ(model.selectedItemID(), rectangle);
    click(onScreen({600, 600}));
    EXPECT_EQ(model.selectedItemID(), std::nullopt);
    // A click that reaches no item clears the selection and still leaves the frame where it was.
    EXPECT_EQ(frameOf(rectangle), QRectF(100, 100, 100, 100));
}

// One row of the threshold table: a view-point translation from the press and whether it must
// count as a move.
struct MoveThresholdCase {
    std::string_view name;
    QPointF translation;  // view points
    bool moves;
};

class WhiteboardInteractionThresholdTest : public WhiteboardInteractionLayerTest,
                                           public ::testing::WithParamInterface<MoveThresholdCase> {};

TEST_P(WhiteboardInteractionThresholdTest, OnlyMoreThanTwoPointsOfTravelStartAMove) {
    const MoveThresholdCase& c = GetParam();
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 100, 100));
    model.setSelectedItemID(std::nullopt);
    const QPointF press = onScreen({150, 150});

    // Only two changes are sent, the press and one translation, so the threshold is judged on that
    // single step.
    layer.canvasDragChanged(CanvasDragValue::between(press, press));
    layer.canvasDragChanged(CanvasDragValue::between(press, press + c.translation));
    // dragStarted is read before the end, while the gesture is still live.
    EXPECT_EQ(layer.dragStarted(), c.moves);
    layer.canvasDragEnded(CanvasDragValue::between(press, press + c.translation));

    // A click selects through the hit test; a move selects the item it moves.
    EXPECT_EQ(model.selectedItemID(), rectangle);
    // Canvas travel is the view translation over the scale: {1.5, 1} moves the top-left by (0.75,
    // 0.5) to (100.75, 100.5).
    const QPointF travelled = c.moves ? c.translation / kLayerScale : QPointF();
    EXPECT_EQ(frameOf(rectangle).topLeft(), QPointF(100, 100) + travelled);
    // After the end the layer's drag state is reset, so the next press starts fresh.
    EXPECT_FALSE(layer.dragStarted());
    EXPECT_EQ(layer.dragItemID(), std::nullopt);
    EXPECT_EQ(layer.lastTranslation(), QPointF());
}

const MoveThresholdCase kMoveThresholdCases[] = {
    {"OneRightOneDownIsAClick", {1, 1}, false},
    {"TwoLeftIsAClick", {-2, 0}, false},
    {"OneAndAHalfRightOneDownMoves", {1.5, 1}, true},
    {"TwoAndAHalfUpMoves", {0, -2.5}, true},
};

// The lambda names each instantiated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(Threshold, WhiteboardInteractionThresholdTest, ::testing::ValuesIn(kMoveThresholdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhiteboardInteractionLayerTest, DraggingEmptyCanvasMovesNothingAndKeepsTheSelection) {
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 100, 100));
    const qsizetype depth = undoDepth();
    // The press at canvas (500, 500) hits nothing, so the drag moves no item and pushes no undo
    // step.
    drag(onScreen({500, 500}), {onScreen({520, 500}), onScreen({560, 540})});
    // The rectangle is expected to stay selected here, as it was after placeRectangle, since a
    // drag over empty canvas keeps the selection while a click clears it.
    EXPECT_EQ(model.selectedItemID(), rectangle);
    EXPECT_EQ(frameOf(rectangle), QRectF(100, 100, 100, 100));
    EXPECT_EQ(undoDepth(), depth);
}

TEST_F(WhiteboardInteractionLayerTest, DraggingAnUnselectedItemMovesItToTheFrontAndOneUndoKeepsItThere) {
    const QUuid lower = placeRectangle(QRectF(100, 100, 100, 100));
    const QUuid upper = placeRectangle(QRectF(150, 150, 100, 100));
    model.setSelectedItemID(upper);
    const qsizetype depth = undoDepth();

    // Pressed where only the lower one lies, then dragged in two steps.
    drag(onScreen({110, 110}), {onScreen({120, 110}), onScreen({140, 130})});
    EXPECT_EQ(model.selectedItemID(), lower);
    // The final translation is (140 - 110, 130 - 110) = (30, 20), so the frame moves from (100,
    // 100) to (130, 120).
    EXPECT_EQ(frameOf(lower), QRectF(130, 120, 100, 100));
    // Being last in items is what puts the moved item in front.
    EXPECT_EQ(model.document().items.last().id(), lower);
    EXPECT_EQ(undoDepth(), depth + 1);

    model.undo();
    // Undo restores the position, but the item stays last, so it is still drawn in front.
    EXPECT_EQ(frameOf(lower), QRectF(100, 100, 100, 100));
    EXPECT_EQ(model.document().items.last().id(), lower);
}

TEST_F(WhiteboardInteractionLayerTest, TheItemMovedIsTheOneUnderThePressEvenWhenThePointerLeftIt) {
    const QUuid small = placeRectangle(QRectF(100, 100, 20, 20));
    const QUuid far = placeRectangle(QRectF(400, 100, 100, 100));
    // The first change arrives over the other rectangle.
    drag(onScreen({110, 110}), {onScreen({410, 110})});
    // The translation of (300, 0) is applied to the item under the press, not to the one under the
    // pointer.
    EXPECT_EQ(frameOf(small), QRectF(400, 100, 20, 20));
    EXPECT_EQ(frameOf(far), QRectF(400, 100, 100, 100));
    EXPECT_EQ(model.selectedItemID(), small);
}

TEST_F(WhiteboardInteractionLayerTest, MovingAnotherItemEndsTheEditingOfATextButMovingTheEditedTextDoesNot) {
    const QUuid rectangle = placeRectangle(QRectF(500, 500, 100, 100));
    const QUuid text = placeText({100, 100}, QStringLiteral("Hello"));
    model.beginTextEditing(text);

    // The press hits the text being edited, and the translation of 20 moves its origin from (100,
    // 100) to (120, 100).
    drag(onScreen({110, 110}), {onScreen({130, 110})});
    EXPECT_EQ(model.editingTextID(), text);
    EXPECT_EQ(itemWithID(text).text()->origin, QPointF(120, 100));

    // Moving the rectangle ends the editing and selects the rectangle.
    drag(onScreen({550, 550}), {onScreen({560, 550})});
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    EXPECT_EQ(model.selectedItemID(), rectangle);
}

TEST_F(WhiteboardInteractionLayerTest, DoubleClickOpensATextAndNothingElse) {
    const QUuid image = placeImage({200, 100});
    const QUuid text = placeText({100, 100}, QStringLiteral("Hello"));
    const QRectF imageFrame = frameOf(image);
    model.setTool(WhiteboardTool::select);

    model.setSelectedItemID(image);
    // A double click on the image neither starts editing nor changes the selection.
    layer.handleDoubleClick(onScreen(imageFrame.center()));
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    EXPECT_EQ(model.selectedItemID(), image);

    model.setTool(WhiteboardTool::pen);
    // With the pen tool a double click over the text opens nothing.
    layer.handleDoubleClick(onScreen({110, 110}));
    EXPECT_EQ(model.editingTextID(), std::nullopt);

    model.setTool(WhiteboardTool::select);
    // Only the select tool over a text both opens it for editing and selects it.
    layer.handleDoubleClick(onScreen({110, 110}));
    EXPECT_EQ(model.editingTextID(), text);
    EXPECT_EQ(model.selectedItemID(), text);
}

// ---- drawing tools ----

TEST_F(WhiteboardInteractionLayerTest, PenClickCommitsOnePointAndAStrokeStartsAtThePress) {
    model.setTool(WhiteboardTool::pen);
    // A click with the pen commits a stroke holding just the press point.
    click(onScreen({50, 60}));
    ASSERT_EQ(model.document().strokes.size(), 1);
    EXPECT_EQ(model.document().strokes[0].points, (QList<QPointF>{{50, 60}}));

    // No change at the press: the first arrives 30 units further on.
    layer.canvasDragChanged(CanvasDragValue::between(onScreen({100, 100}), onScreen({130, 100})));
    layer.canvasDragChanged(CanvasDragValue::between(onScreen({100, 100}), onScreen({160, 100})));
    layer.canvasDragEnded(CanvasDragValue::between(onScreen({100, 100}), onScreen({160, 100})));
    ASSERT_EQ(model.document().strokes.size(), 2);
    // The release repeats the last change's location, so (160, 100) appears only once.
    EXPECT_EQ(model.document().strokes[1].points, (QList<QPointF>{{100, 100}, {130, 100}, {160, 100}}));
    EXPECT_EQ(model.activeStroke(), std::nullopt);
}

struct ShapeAnchorCase {
    std::string_view name;
    WhiteboardTool tool;
};

class WhiteboardInteractionShapeTest : public WhiteboardInteractionLayerTest,
                                       public ::testing::WithParamInterface<ShapeAnchorCase> {};

// The same drag is run for each shape tool: the first change is at (150, 130) and the end at (200,
// 180).
TEST_P(WhiteboardInteractionShapeTest, ShapesAreAnchoredAtThePress) {
    model.setTool(GetParam().tool);
    layer.canvasDragChanged(CanvasDragValue::between(onScreen({100, 100}), onScreen({150, 130})));
    // The end's location is never used for the shape: only the changes shape the draft.
    layer.canvasDragEnded(CanvasDragValue::between(onScreen({100, 100}), onScreen({200, 180})));
    ASSERT_EQ(model.document().items.size(), 1);
    const WhiteboardItem& item = model.document().items[0];
    if (const auto* arrow = item.arrow()) {
        EXPECT_EQ(arrow->start, QPointF(100, 100));
        EXPECT_EQ(arrow->end, QPointF(150, 130));  // the release adds no point of its own
    } else {
        // A frame of (100, 100, 50, 30) is the press at (100, 100) stretched to the last change at
        // (150, 130).
        EXPECT_EQ(item.rectangle()->frame, QRectF(100, 100, 50, 30));
    }
    // Committing the shape clears the draft, so nothing is left half-drawn.
    EXPECT_EQ(model.draftItem(), std::nullopt);
}

const ShapeAnchorCase kShapeAnchorCases[] = {
    {"Arrow", WhiteboardTool::arrow},
    {"Rectangle", WhiteboardTool::rectangle},
};

INSTANTIATE_TEST_SUITE_P(Anchor, WhiteboardInteractionShapeTest, ::testing::ValuesIn(kShapeAnchorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The strokes stand at x = 100 and x = 300, and the drag crosses them at y = 150.
TEST_F(WhiteboardInteractionLayerTest, EachEraserChangeThatRemovesStrokesIsItsOwnUndoStep) {
    drawStroke({{100, 100}, {100, 200}});
    drawStroke({{300, 100}, {300, 200}});
    model.setTool(WhiteboardTool::eraser);
    const qsizetype depth = undoDepth();

    // The press already erases; the middle change hits nothing.
    drag(onScreen({100, 150}), {onScreen({200, 150}), onScreen({300, 150})});
    EXPECT_TRUE(model.document().strokes.isEmpty());
    // Two steps: the press erased one stroke and the last change the other, while the change at x
    // = 200 erased nothing and pushed no step.
    EXPECT_EQ(undoDepth(), depth + 2);
    model.undo();
    EXPECT_EQ(model.document().strokes.size(), 1);
}

// Placement uses the release point, (130, 120), and not the press at (100, 100).
TEST_F(WhiteboardInteractionLayerTest, TextToolPlacesAtTheReleaseOrOnlyFinishesTheTextBeingEdited) {
    model.setTool(WhiteboardTool::text);
    drag(onScreen({100, 100}), {onScreen({130, 120})});
    ASSERT_EQ(model.document().items.size(), 1);
    const WhiteboardText placed = *model.document().items[0].text();
    EXPECT_EQ(placed.origin, QPointF(130, 120));
    EXPECT_EQ(model.editingTextID(), placed.id);

    // Choosing the tool again ends that editing; a text still edited (left
    // blank) when the text tool clicks is finished and nothing is placed.
    model.setTool(WhiteboardTool::text);
    EXPECT_TRUE(model.document().items.isEmpty());
    const QUuid blank = placeText({50, 50}, QStringLiteral("Hi"));
    model.setTool(WhiteboardTool::text);
    model.setEditingTextID(blank);
    // The text now holds only a space and a newline, so the click below finishes it and leaves no
    // item.
    model.updateText(blank, QStringLiteral(" \n"));
    // With an edited text open, a text-tool click only finishes it and places no new text.
    click(onScreen({400, 400}));
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    EXPECT_TRUE(model.document().items.isEmpty());
}

TEST_F(WhiteboardInteractionLayerTest, ShortArrowLeavesNothingAndACommittedArrowHandsOverToSelect) {
    model.setTool(WhiteboardTool::arrow);
    // An arrow 11 units long is thrown away, and the tool stays the arrow.
    drag(onScreen({100, 100}), {onScreen({111, 100})});
    EXPECT_TRUE(model.document().items.isEmpty());
    EXPECT_EQ(model.tool(), WhiteboardTool::arrow);

    // An arrow 100 units long is committed, and the tool switches to select.
    drag(onScreen({100, 100}), {onScreen({200, 100})});
    ASSERT_EQ(model.document().items.size(), 1);
    const QUuid arrow = model.document().items[0].id();
    EXPECT_EQ(model.tool(), WhiteboardTool::select);

    // The next drag moves the arrow instead of drawing another.
    drag(onScreen({150, 100}), {onScreen({150, 140})});
    EXPECT_EQ(model.document().items.size(), 1);
    EXPECT_EQ(itemWithID(arrow).arrow()->start, QPointF(100, 140));
}

// ---- the decoration ----

TEST_F(WhiteboardInteractionLayerTest, DecorationOfABoxIsItsScaledFrameWithHandleAndRemoveButton) {
    // At scale 0.5 every canvas value below is halved.
    layer.setScale(0.5);
    placeRectangle(QRectF(100, 200, 300, 100));
    const std::optional<WhiteboardSelectionDecoration> decoration = layer.selectionDecoration();
    ASSERT_TRUE(decoration);
    EXPECT_EQ(decoration->arrowLine, std::nullopt);
    // Frame (100, 200, 300, 100) halved gives (50, 100, 150, 50).
    EXPECT_EQ(decoration->outline, QRectF(50, 100, 150, 50));
    // The resize handle sits at the outline's bottom-right, (50 + 150, 100 + 50).
    EXPECT_EQ(decoration->resizeHandle, QPointF(200, 150));
    // The remove button sits 14 points right of and 14 points above the outline's top-right, (200,
    // 100).
    EXPECT_EQ(decoration->removeButton, QPointF(214, 86));
    EXPECT_EQ(decoration->startHandle, std::nullopt);

    // Another tool hides it and keeps the selection.
    const std::optional<QUuid> selected = model.selectedItemID();
    model.setTool(WhiteboardTool::pen);
    EXPECT_FALSE(layer.selectionDecoration());
    EXPECT_EQ(model.selectedItemID(), selected);
}

TEST_F(WhiteboardInteractionLayerTest, DecorationOfAnArrowIsItsLineWithEndpointHandles) {
    layer.setScale(0.5);
    placeArrow({300, 100}, {100, 200});
    const std::optional<WhiteboardSelectionDecoration> decoration = layer.selectionDecoration();
    ASSERT_TRUE(decoration);
    // Start (300, 100) and end (100, 200) halve to (150, 50) and (50, 100).
    EXPECT_EQ(decoration->arrowLine, QLineF(150, 50, 50, 100));
    EXPECT_EQ(decoration->startHandle, QPointF(150, 50));
    EXPECT_EQ(decoration->endHandle, QPointF(50, 100));
    // The button is (150, 50) moved 14 points right and 14 points up.
    EXPECT_EQ(decoration->removeButton, QPointF(164, 36));
    EXPECT_EQ(decoration->resizeHandle, std::nullopt);
}

TEST_F(WhiteboardInteractionLayerTest, TheEditedTextKeepsOnlyItsOutlineAndAnOutlineIsNeverBelowTwoPoints) {
    model.addText({100, 100});
    // addText opens the new text for editing, so editedText is expected to hold it.
    const WhiteboardText text = *layer.editedText();
    std::optional<WhiteboardSelectionDecoration> decoration = layer.selectionDecoration();
    ASSERT_TRUE(decoration);
    EXPECT_EQ(decoration->outline, layer.textEditingFrame(text));
    // The text's origin (100, 100) at scale 2 gives (200, 200).
    EXPECT_EQ(layer.textEditingFrame(text).topLeft(), QPointF(200, 200));
    EXPECT_EQ(layer.textEditingFrame(text).size(), textFrame(text).size() * kLayerScale);
    EXPECT_EQ(decoration->resizeHandle, std::nullopt);
    EXPECT_EQ(decoration->removeButton, std::nullopt);

    // A loaded board may hold a rectangle of no size.
    WhiteboardDocument board;
    const QUuid flat = QUuid::createUuid();
    // A width of 0 and a height of 0.5 make a frame that scales to 0 by 1 at scale 2.
    board.items.append(WhiteboardRectangle{flat, QRectF(10, 10, 0, 0.5), {0, 0, 0}, 2});
    model.setDocument(board);
    model.setSelectedItemID(flat);
    decoration = layer.selectionDecoration();
    ASSERT_TRUE(decoration);
    // Each outline side is raised to at least two points, so (20, 20, 0, 1) becomes (20, 20, 2,
    // 2).
    EXPECT_EQ(decoration->outline, QRectF(20, 20, 2, 2));
    // The handle keeps the scaled bottom-right of the real frame, (20 + 0, 20 + 1), not that of
    // the widened outline.
    EXPECT_EQ(decoration->resizeHandle, QPointF(20, 21));
}

TEST_F(WhiteboardInteractionLayerTest, ResizeDragWidensByTheTranslationOverTheScaleAsOneUndoStep) {
    layer.setScale(0.5);
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 200, 100));
    const qsizetype depth = undoDepth();
    const QPointF handle = *layer.selectionDecoration()->resizeHandle;

    for (double dx : {1.0, 20.0, 40.0})
        layer.resizeDragChanged(rectangle, CanvasDragValue::between(handle, handle + QPointF(dx, 0)));
    // resizeStart holds the frame from before the drag until the end, and the end clears it.
    EXPECT_EQ(layer.resizeStart(), QRectF(100, 100, 200, 100));
    layer.resizeDragEnded();
    EXPECT_EQ(layer.resizeStart(), std::nullopt);
    EXPECT_EQ(frameOf(rectangle), QRectF(100, 100, 280, 100));
    EXPECT_EQ(undoDepth(), depth + 1);
    EXPECT_EQ(model.selectedItemID(), rectangle);

    model.undo();
    EXPECT_EQ(frameOf(rectangle), QRectF(100, 100, 200, 100));
}

TEST_F(WhiteboardInteractionLayerTest, EndpointDragPutsTheEndpointUnderThePointerAsOneUndoStep) {
    const QUuid arrow = placeArrow({100, 100}, {300, 100});
    const qsizetype depth = undoDepth();
    const QPointF handle = *layer.selectionDecoration()->endHandle;

    layer.endpointDragChanged(arrow, ArrowEnd::end, CanvasDragValue::between(handle, handle + QPointF(0, 10)));
    // endpointStart keeps the endpoint's position from before the drag.
    EXPECT_EQ(layer.endpointStart(), QPointF(300, 100));
    // The location, not the translation, decides: view (640, 360) at scale 2 puts the end at
    // canvas (320, 180).
    layer.endpointDragChanged(arrow, ArrowEnd::end, CanvasDragValue::between(handle, onScreen({320, 180})));
    layer.endpointDragEnded();
    EXPECT_EQ(layer.endpointStart(), std::nullopt);
    EXPECT_EQ(itemWithID(arrow).arrow()->end, QPointF(320, 180));
    EXPECT_EQ(itemWithID(arrow).arrow()->start, QPointF(100, 100));
    EXPECT_EQ(undoDepth(), depth + 1);
}

TEST_F(WhiteboardInteractionLayerTest, RemoveDeletesTheItemAsOneUndoStep) {
    const QUuid rectangle = placeRectangle(QRectF(100, 100, 200, 100));
    const qsizetype depth = undoDepth();
    layer.removeItem(rectangle);
    EXPECT_TRUE(model.document().items.isEmpty());
    EXPECT_EQ(undoDepth(), depth + 1);
    model.undo();
    EXPECT_EQ(model.document().items.size(), 1);
}

// ---- a stage of no size ----

struct UnusableScaleCase {
    std::string_view name;
    double scale;
};

class WhiteboardInteractionScaleTest : public WhiteboardInteractionLayerTest,
                                       public ::testing::WithParamInterface<UnusableScaleCase> {};

// With no usable scale, every tool's drags, double clicks and handle drags must leave the model as
// the snapshot found it.
TEST_P(WhiteboardInteractionScaleTest, NoGestureChangesAnything) {
    drawStroke({{100, 100}, {100, 200}});
    placeText({400, 400}, QStringLiteral("Hi"));
    const QUuid arrow = placeArrow({100, 500}, {300, 500});
    const QUuid rectangle = placeRectangle(QRectF(600, 100, 100, 100));
    layer.setScale(GetParam().scale);
    const test::WhiteboardModelState before(model);

    for (WhiteboardTool tool : kAllWhiteboardTools) {
        model.setTool(tool);
        // Two drags per tool, one from the view origin and one from (700, 200), each with more
        // than one change.
        drag({0, 0}, {{50, 50}, {150, 150}});
        drag({700, 200}, {{900, 400}});
        layer.handleDoubleClick({400, 400});
    }
    model.setTool(WhiteboardTool::select);
    layer.resizeDragChanged(rectangle, CanvasDragValue::between({0, 0}, {50, 50}));
    layer.resizeDragEnded();
    layer.endpointDragChanged(arrow, ArrowEnd::start, CanvasDragValue::between({0, 0}, {50, 50}));
    layer.endpointDragEnded();

    // setTool in the loop changes the tool itself, so it is restored before the snapshot compare.
    model.setTool(before.tool);
    EXPECT_TRUE(test::WhiteboardModelState(model) == before);
    EXPECT_FALSE(layer.selectionDecoration());
}

const UnusableScaleCase kUnusableScaleCases[] = {
    {"Zero", 0},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN()},
};

INSTANTIATE_TEST_SUITE_P(Unusable, WhiteboardInteractionScaleTest, ::testing::ValuesIn(kUnusableScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo

/*
 * Tests what the model does to items already on the board: picking the item under a point,
 * applying toolbar settings to the selection, moving, resizing, reordering and deleting items.
 * Boards come either from the fixture's placing helpers, which also push undo entries and select,
 * or from boardWith loaded through setDocument, which leaves the undo stack empty. Most tests
 * check three effects together: the document, the number of content callbacks and the undo depth.
 * They check all three because gesture operations such as moving and resizing change the document
 * without pushing.
 */
#include "whiteboard/WhiteboardModel.h"

#include "WhiteboardModelFixture.h"
#include "whiteboard/WhiteboardItemGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace rendivo {
namespace {

using WhiteboardModelSelectionTest = test::WhiteboardModelFixture;

const WhiteboardColor kInk{0, 0, 0};

// A board holding exactly these items, as a loaded document would.
WhiteboardDocument boardWith(QList<WhiteboardItem> items) {
    // Loaded through setDocument, such a board starts with an empty undo stack.
    WhiteboardDocument document;
    document.items = std::move(items);
    return document;
}

// ---- selecting ----

TEST_F(WhiteboardModelSelectionTest, OfTwoOverlappingItemsTheLaterIsSelected) {
    placeRectangle(QRectF(100, 100, 200, 200));
    const QUuid upper = placeRectangle(QRectF(150, 150, 200, 200));
    // (200, 200) lies in both rectangles; the one placed later is on top and wins.
    EXPECT_EQ(model.selectItem({200, 200})->id(), upper);
    EXPECT_EQ(model.selectedItemID(), upper);
}

struct SelectionReachCase {
    std::string_view name;
    QPointF point;
    bool selected;
};

// A rectangle (200, 200, 100, 100) and a 4-wide arrow from (100, 500) to
// (300, 500).
const SelectionReachCase kSelectionReachCases[] = {
    {"SevenLeftOfTheRectangle", {193, 250}, true},
    {"NineLeftOfTheRectangle", {191, 250}, false},
    {"EmptyMiddleOfTheRectangle", {250, 250}, true},
    {"TwelveFromTheArrow", {200, 512}, true},
    {"JustBeyondTwelveFromTheArrow", {200, 512.5}, false},
};

class WhiteboardSelectionReachTest : public test::WhiteboardModelFixture,
                                     public ::testing::WithParamInterface<SelectionReachCase> {};

// The rectangle's left edge is x 200, so 193 is 7 outside and hit, while 191 is 9 outside and
// missed. The arrow lies on y 500, so 512 is hit and 512.5 missed. The rectangle's empty middle is
// a hit too.
TEST_P(WhiteboardSelectionReachTest, SelectsWithinTheTolerance) {
    const SelectionReachCase& c = GetParam();
    model.setDocument(boardWith({WhiteboardRectangle{QUuid::createUuid(), QRectF(200, 200, 100, 100), kInk, 2},
                                 WhiteboardArrow{QUuid::createUuid(), {100, 500}, {300, 500}, kInk, 4}}));
    EXPECT_EQ(model.selectItem(c.point).has_value(), c.selected);
    EXPECT_EQ(model.selectedItemID().has_value(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(Points, WhiteboardSelectionReachTest, ::testing::ValuesIn(kSelectionReachCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhiteboardModelSelectionTest, EditedEmptyTextIsHitThroughThePlaceholderBoxAndKeepsEditing) {
    model.addText({600, 600});
    const QUuid id = *model.editingTextID();
    // An empty edited text is hit through the frame the word "Text" would take at its origin and
    // font size.
    const QRectF placeholder = textFrame(WhiteboardText{id, QStringLiteral("Text"), {600, 600}, 40, kInk});
    const double y = placeholder.center().y();
    // 7 past that frame's right edge is still within reach, and the text stays edited.
    EXPECT_EQ(model.selectItem({placeholder.right() + 7, y})->id(), id);
    EXPECT_EQ(model.editingTextID(), id);
    EXPECT_TRUE(firstItem(id, model.document().items));

    // 9 past it misses every item, which deselects, ends editing and removes the empty text.
    model.selectItem({placeholder.right() + 9, y});  // empty canvas
    EXPECT_FALSE(model.selectedItemID());
    EXPECT_FALSE(model.editingTextID());
    EXPECT_FALSE(firstItem(id, model.document().items)) << "the empty text is finished and removed";
}

TEST_F(WhiteboardModelSelectionTest, SelectingAnotherItemFinishesTheEditedText) {
    const QUuid rectangle = placeRectangle(QRectF(0, 0, 100, 100));
    model.addText({600, 600});
    const QUuid text = *model.editingTextID();
    model.updateText(text, QStringLiteral("Kept"));
    // (50, 50) hits the rectangle; the edited text is finished and, being non-empty, stays.
    model.selectItem({50, 50});
    EXPECT_EQ(model.selectedItemID(), rectangle);
    EXPECT_FALSE(model.editingTextID());
    EXPECT_TRUE(firstItem(text, model.document().items));
}

// ---- applying the toolbar's settings ----

TEST_F(WhiteboardModelSelectionTest, ColorOfASelectedImageChangesOnlyTheSetting) {
    const QUuid image = placeImage({400, 300});
    const WhiteboardDocument before = model.document();
    const qsizetype depth = model.undoStack().size();
    // An image takes no color, so only the toolbar setting changes.
    model.applyColor({1, 0, 0});
    EXPECT_EQ(model.color(), (WhiteboardColor{1, 0, 0}));
    EXPECT_EQ(model.document(), before);
    EXPECT_EQ(model.undoStack().size(), depth);
    EXPECT_EQ(model.selectedItemID(), image);
}

TEST_F(WhiteboardModelSelectionTest, ColorOfASelectedRectangleIsOneUndoStepEvenWhenTheSame) {
    const QUuid rectangle = placeRectangle(QRectF(0, 0, 100, 100));
    const WhiteboardColor original = itemWithID(rectangle).rectangle()->color;
    const qsizetype depth = model.undoStack().size();
    model.applyColor({0, 0, 1});
    EXPECT_EQ(itemWithID(rectangle).rectangle()->color, (WhiteboardColor{0, 0, 1}));
    // Applying the color the rectangle already has still pushes, so two applies are two undo
    // steps.
    model.applyColor({0, 0, 1});
    EXPECT_EQ(model.undoStack().size(), depth + 2);
    model.undo();
    model.undo();
    EXPECT_EQ(itemWithID(rectangle).rectangle()->color, original);
}

TEST_F(WhiteboardModelSelectionTest, LineWidthAndFontSizeReachOnlyItemsThatHaveThem) {
    const QUuid arrow = placeArrow({0, 0}, {100, 0});
    // A change may go below the minimum of 2 that new shapes get.
    model.applyLineWidth(1);
    EXPECT_EQ(itemWithID(arrow).arrow()->width, 1) << "no minimum for a change";
    EXPECT_EQ(model.lineWidth(), 1);

    const QUuid text = placeText({500, 500}, QStringLiteral("Size"));
    model.selectItem(textFrame(*itemWithID(text).text()).center());
    const qsizetype depth = model.undoStack().size();
    model.applyLineWidth(8);
    // A text has no line width, so nothing is pushed.
    EXPECT_EQ(model.undoStack().size(), depth) << "a text has no line width";
    model.applyFontSize(72);
    EXPECT_EQ(itemWithID(text).text()->fontSize, 72);
    EXPECT_EQ(model.fontSize(), 72);
    // Font size reaches both the text and the setting, with one undo entry.
    EXPECT_EQ(model.undoStack().size(), depth + 1);
}

// ---- moving, resizing, ordering ----

TEST_F(WhiteboardModelSelectionTest, MoveShiftsEveryKindWithoutLimit) {
    const WhiteboardImage image{QUuid::createUuid(), QUrl::fromLocalFile("/i.png"), QRectF(10, 10, 96, 48), 2};
    const WhiteboardText text{QUuid::createUuid(), QStringLiteral("T"), {20, 20}, 40, kInk};
    const WhiteboardArrow arrow{QUuid::createUuid(), {0, 0}, {50, 50}, kInk, 4};
    const WhiteboardRectangle rectangle{QUuid::createUuid(), QRectF(5, 5, 20, 20), kInk, 2};
    model.setDocument(boardWith({image, text, arrow, rectangle}));
    forgetCalls();
    // Adding (-3000, 25) takes the image frame from (10, 10) to (-2990, 35) and moves both arrow
    // ends; negative positions are not clamped.
    const QPointF delta(-3000, 25);
    for (const QUuid& id : {image.id, text.id, arrow.id, rectangle.id})
        model.moveItem(id, delta);
    EXPECT_EQ(contentCalls.size(), 4u);
    EXPECT_TRUE(model.undoStack().isEmpty()) << "the view pushes once per gesture";
    EXPECT_EQ(itemWithID(image.id).image()->frame, QRectF(-2990, 35, 96, 48));
    EXPECT_EQ(itemWithID(text.id).text()->origin, QPointF(-2980, 45));
    EXPECT_EQ(itemWithID(arrow.id).arrow()->start, QPointF(-3000, 25));
    EXPECT_EQ(itemWithID(arrow.id).arrow()->end, QPointF(-2950, 75));
    EXPECT_EQ(itemWithID(rectangle.id).rectangle()->frame, QRectF(-2995, 30, 20, 20));
}

struct ResizeCase {
    std::string_view name;
    WhiteboardItem item;
    double width;
    std::optional<double> height;
    QRectF frame;  // the item's frame afterwards
    bool changes;
};

const QUuid kResizedID = QUuid::createUuid();

// Rectangles take the width and, if given, the height, each raised to at least 12. Images ignore
// the height and keep their ratio: 30 is raised to 48 wide, giving 24 high at ratio 2, and 300
// wide gives 150. An arrow is not resized and emits no change.
const ResizeCase kResizeCases[] = {
    {"RectangleNarrowedToTwelveKeepingItsHeight", WhiteboardRectangle{kResizedID, QRectF(0, 0, 100, 80), kInk, 2}, 5,
     std::nullopt, QRectF(0, 0, 12, 80), true},
    {"LowRectangleRaisedToTwelve", WhiteboardRectangle{kResizedID, QRectF(0, 0, 100, 5), kInk, 2}, 5, std::nullopt,
     QRectF(0, 0, 12, 12), true},
    {"RectangleTakesBothSides", WhiteboardRectangle{kResizedID, QRectF(7, 9, 100, 80), kInk, 2}, 50, 3,
     QRectF(7, 9, 50, 12), true},
    {"ImageKeepsItsAspectRatioAndSmallestWidth",
     WhiteboardImage{kResizedID, QUrl::fromLocalFile("/i.png"), QRectF(0, 0, 200, 100), 2}, 30, 500,
     QRectF(0, 0, 48, 24), true},
    {"ImageWidened", WhiteboardImage{kResizedID, QUrl::fromLocalFile("/i.png"), QRectF(1, 2, 200, 100), 2}, 300,
     std::nullopt, QRectF(1, 2, 300, 150), true},
    {"ArrowUnchanged", WhiteboardArrow{kResizedID, {0, 0}, {100, 100}, kInk, 4}, 30, 30, QRectF(0, 0, 100, 100),
     false},
};

class WhiteboardResizeTest : public test::WhiteboardModelFixture,
                             public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(WhiteboardResizeTest, ResizesWithinTheLimitsOfItsKind) {
    const ResizeCase& c = GetParam();
    model.setDocument(boardWith({c.item}));
    forgetCalls();
    // Rows without a height pass std::nullopt.
    model.resizeItem(kResizedID, c.width, c.height);
    EXPECT_EQ(itemFrame(itemWithID(kResizedID)), c.frame);
    EXPECT_EQ(contentCalls.size(), c.changes ? 1u : 0u);
    // Resizing, like moving, pushes no undo entry.
    EXPECT_TRUE(model.undoStack().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Items, WhiteboardResizeTest, ::testing::ValuesIn(kResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhiteboardModelSelectionTest, ResizedTextScalesItsFontWithinTwelveAndTwoHundredForty) {
    const QUuid id = placeText({100, 100}, QStringLiteral("Resize me"));
    const double ownWidth = textFrame(*itemWithID(id).text()).width();
    // Half as wide again scales the font from 40 to between 40 and 80, while the origin stays.
    model.resizeItem(id, ownWidth * 1.5);
    const double grown = itemWithID(id).text()->fontSize;
    EXPECT_GT(grown, 40);
    EXPECT_LT(grown, 80);
    EXPECT_EQ(itemWithID(id).text()->origin, QPointF(100, 100));

    // Widths from -50 up to 5 all give the floor of 12; 1e5 and 1e300 give the ceiling of 240.
    for (double width : {-50.0, 0.0, 1.0, 5.0})
        model.resizeItem(id, width);
    EXPECT_EQ(itemWithID(id).text()->fontSize, 12);
    for (double width : {1e5, 1e300})
        model.resizeItem(id, width);
    EXPECT_EQ(itemWithID(id).text()->fontSize, 240);
}

TEST_F(WhiteboardModelSelectionTest, ArrowEndpointsMoveOneAtATime) {
    const QUuid arrow = placeArrow({0, 0}, {100, 0});
    const QUuid rectangle = placeRectangle(QRectF(300, 300, 50, 50));
    model.moveArrowEndpoint(arrow, ArrowEnd::start, {10, 20});
    model.moveArrowEndpoint(arrow, ArrowEnd::end, {200, 220});
    EXPECT_EQ(itemWithID(arrow).arrow()->start, QPointF(10, 20));
    EXPECT_EQ(itemWithID(arrow).arrow()->end, QPointF(200, 220));

    const WhiteboardDocument before = model.document();
    forgetCalls();
    // A rectangle has no endpoints and an unknown id names no item; both leave the document and
    // the calls as they were.
    model.moveArrowEndpoint(rectangle, ArrowEnd::start, {0, 0});
    model.moveArrowEndpoint(QUuid::createUuid(), ArrowEnd::end, {0, 0});
    EXPECT_EQ(model.document(), before);
    EXPECT_EQ(callbackCalls(), 0);
}

TEST_F(WhiteboardModelSelectionTest, BringToFrontReordersWithTwoContentChanges) {
    const QUuid a = placeRectangle(QRectF(0, 0, 50, 50));
    const QUuid b = placeRectangle(QRectF(100, 0, 50, 50));
    const QUuid c = placeRectangle(QRectF(200, 0, 50, 50));
    forgetCalls();
    // c is already last in items, the topmost, so nothing changes.
    model.bringToFront(c);
    EXPECT_EQ(callbackCalls(), 0) << "already the topmost";

    // a is removed and then appended, giving two content changes, the first with only b and c.
    model.bringToFront(a);
    EXPECT_EQ(contentCalls.size(), 2u);
    QList<QUuid> order;
    for (const WhiteboardItem& item : model.document().items)
        order.append(item.id());
    EXPECT_EQ(order, (QList<QUuid>{b, c, a}));
    EXPECT_EQ(contentCalls[0].document.items.size(), 2) << "removed, then appended";
}

// ---- deleting ----

TEST_F(WhiteboardModelSelectionTest, DeleteSelectionWaitsWhileATextIsEdited) {
    placeRectangle(QRectF(0, 0, 50, 50));
    model.addText({500, 500});
    model.updateText(*model.editingTextID(), QStringLiteral("typing"));
    const WhiteboardDocument before = model.document();
    const qsizetype depth = model.undoStack().size();
    // While a text is edited, deleteSelection leaves both the rectangle and the text.
    model.deleteSelection();
    EXPECT_EQ(model.document(), before);
    EXPECT_EQ(model.undoStack().size(), depth);
}

TEST_F(WhiteboardModelSelectionTest, DeletingIsOneUndoStepAndUnknownIdsPushNothing) {
    const QUuid rectangle = placeRectangle(QRectF(0, 0, 50, 50));
    const qsizetype depth = model.undoStack().size();
    // Deleting an id not on the board pushes no entry.
    model.deleteItem(QUuid::createUuid());
    EXPECT_EQ(model.undoStack().size(), depth);

    // Deletes the selected rectangle as one undo step and clears the selection.
    model.deleteSelection();
    EXPECT_FALSE(firstItem(rectangle, model.document().items));
    EXPECT_FALSE(model.selectedItemID());
    EXPECT_EQ(model.undoStack().size(), depth + 1);
    model.undo();
    EXPECT_TRUE(firstItem(rectangle, model.document().items));

    const QUuid text = placeText({300, 300}, QStringLiteral("gone"));
    model.beginTextEditing(text);
    // Deleting the text being edited also clears editing and selection.
    model.deleteItem(text);
    EXPECT_FALSE(model.editingTextID());
    EXPECT_FALSE(model.selectedItemID());
}

}  // namespace
}  // namespace rendivo

/*
 * Tests how the model places new content. Images are sized, centred on the default canvas and
 * cascaded. Texts are created and then finished by editing. Rectangles and arrows are drafted by
 * dragging and committed only at or above a smallest size. Boards are built through the fixture's
 * helpers, so the model's own tool changes, selection and undo pushes happen as for a user.
 * Parameterized suites hold the size, text and shape cases, each row naming its own test.
 */
#include "whiteboard/WhiteboardModel.h"

#include "WhiteboardModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace rendivo {
namespace {

using WhiteboardModelPlacingTest = test::WhiteboardModelFixture;

// Within rounding: a width ÷ aspect ratio rarely comes back exactly.
bool sameFrame(const QRectF& a, const QRectF& b) {
    // An absolute tolerance of 1e-9, applied to each of the four numbers separately.
    auto near = [](double x, double y) { return std::abs(x - y) <= 1e-9; };
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

// ---- images ----

struct ImagePlacementCase {
    std::string_view name;
    QSizeF naturalSize;
    QRectF frame;  // on the default canvas, as the first image
    double aspectRatio;
};

// Every expected frame is centred on (800, 500), e.g. 496 + 608 / 2 = 800 and 272 + 456 / 2 = 500.
// 800×600 is cut to 608×456, keeping 4:3. 20×10 is widened to 48×24. 100×2000 is held to 600 high,
// so 30 wide. A zero height gives aspect ratio 1 and a 300 square.
const ImagePlacementCase kImagePlacementCases[] = {
    {"LargeImageNarrowedToItsShareOfTheCanvas", {800, 600}, {496, 272, 608, 456}, 800.0 / 600},
    {"SmallImageWidenedToTheSmallestWidth", {20, 10}, {776, 488, 48, 24}, 2},
    {"TallImageLimitedInHeightLast", {100, 2000}, {785, 200, 30, 600}, 0.05},
    {"ZeroHeightPlacedSquare", {300, 0}, {650, 350, 300, 300}, 1},
};

class WhiteboardImagePlacementTest : public test::WhiteboardModelFixture,
                                     public ::testing::WithParamInterface<ImagePlacementCase> {};

TEST_P(WhiteboardImagePlacementTest, PlacesTheImageCentredWithinTheLimits) {
    const ImagePlacementCase& c = GetParam();
    // image() is dereferenced because the placed item must be an image.
    const WhiteboardImage image = *itemWithID(placeImage(c.naturalSize)).image();
    // The frame is printed on failure, since sameFrame reports only a bool.
    EXPECT_TRUE(sameFrame(image.frame, c.frame)) << image.frame.x() << " " << image.frame.y() << " "
                                                 << image.frame.width() << " " << image.frame.height();
    EXPECT_DOUBLE_EQ(image.aspectRatio, c.aspectRatio);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WhiteboardImagePlacementTest, ::testing::ValuesIn(kImagePlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhiteboardModelPlacingTest, ImagesCascadeAndStartOverAfterFive) {
    std::vector<QPointF> origins;
    for (int i = 0; i < 6; ++i)
        origins.push_back(itemWithID(placeImage({800, 600})).image()->frame.topLeft());
    // Each new image starts 24 further right and down: 496, 520 … 592 for the fifth, and the sixth
    // starts over at (496, 272).
    EXPECT_EQ(origins[0], QPointF(496, 272));
    EXPECT_EQ(origins[1], QPointF(520, 296));
    EXPECT_EQ(origins[4], QPointF(592, 368));
    EXPECT_EQ(origins[5], QPointF(496, 272));
}

TEST_F(WhiteboardModelPlacingTest, CascadeCountsOnlyImages) {
    placeRectangle(QRectF(10, 10, 50, 50));
    placeText({10, 200}, QStringLiteral("Label"));
    // A rectangle and a text placed first leave the image at the first cascade position.
    EXPECT_EQ(itemWithID(placeImage({800, 600})).image()->frame.topLeft(), QPointF(496, 272));
}

TEST_F(WhiteboardModelPlacingTest, PlacedImageIsSelectedPrefetchedAndUndoable) {
    const QString path = QStringLiteral("/images/diagram.png");
    const QUuid id = placeImage({640, 480}, path);
    // Placing an image switches to the select tool and selects the image.
    EXPECT_EQ(model.tool(), WhiteboardTool::select);
    EXPECT_EQ(model.selectedItemID(), id);
    EXPECT_EQ(itemWithID(id).image()->url, QUrl::fromLocalFile(path));
    // decodesOf waits for the global pool, so a prefetch started by addImage has ended and been
    // counted once.
    EXPECT_EQ(decodesOf(path), 1) << "decoded ahead of the first frame that shows it";
    EXPECT_EQ(model.undoStack().size(), 1);
    // The only entry is the empty board from before the image, so undo removes the image and the
    // selection.
    model.undo();
    EXPECT_TRUE(model.document().items.isEmpty());
    EXPECT_FALSE(model.selectedItemID());
}

// ---- texts ----

TEST_F(WhiteboardModelPlacingTest, NewTextIsSelectedAndEditedWithTheSettings) {
    // Settings set before addText become the new text's font size and color.
    model.setFontSize(64);
    model.setColor({0, 0.5, 0});
    model.addText({120, 80});
    ASSERT_TRUE(model.editingTextID());
    EXPECT_EQ(model.selectedItemID(), model.editingTextID());
    EXPECT_EQ(model.tool(), WhiteboardTool::select);
    const WhiteboardText text = *itemWithID(*model.editingTextID()).text();
    EXPECT_TRUE(text.text.isEmpty());
    EXPECT_EQ(text.origin, QPointF(120, 80));
    EXPECT_EQ(text.fontSize, 64);
    EXPECT_EQ(text.color, (WhiteboardColor{0, 0.5, 0}));
}

TEST_F(WhiteboardModelPlacingTest, TextLeftEmptyIsRemovedWhileItsUndoEntryStays) {
    model.addText({100, 100});
    forgetCalls();
    // Ending an empty edit removes the text with one content change; the stack still holds one
    // entry, the empty board, so undo leaves no items.
    model.endTextEditing();
    EXPECT_TRUE(model.document().items.isEmpty());
    EXPECT_FALSE(model.selectedItemID());
    EXPECT_FALSE(model.editingTextID());
    EXPECT_EQ(contentCalls.size(), 1u);
    ASSERT_EQ(model.undoStack().size(), 1);
    model.undo();
    EXPECT_TRUE(model.document().items.isEmpty());
}

struct EndEditingCase {
    std::string_view name;
    QString typed;
    bool kept;
};

// Text of spaces, tabs or line breaks only is blank and removed. Text with any other character is
// kept exactly as typed, with its spaces and line breaks.
const EndEditingCase kEndEditingCases[] = {
    {"Spaces", QStringLiteral("    "), false},
    {"Tabs", QStringLiteral("\t\t"), false},
    {"LineBreaks", QStringLiteral("\n\r\n"), false},
    {"LetterBetweenSpacesKeepsTheSpaces", QStringLiteral(" a "), true},
    {"LinesWithWordsKept", QStringLiteral("one\n\ntwo\n"), true},
};

class WhiteboardEndEditingTest : public test::WhiteboardModelFixture,
                                 public ::testing::WithParamInterface<EndEditingCase> {};

TEST_P(WhiteboardEndEditingTest, BlankTextIsRemovedAndAnyOtherKeptUntrimmed) {
    const EndEditingCase& c = GetParam();
    model.addText({100, 100});
    const QUuid id = *model.editingTextID();
    model.updateText(id, c.typed);
    model.endTextEditing();
    // firstItem gives an empty optional once the blank text is gone.
    const std::optional<WhiteboardItem> item = firstItem(id, model.document().items);
    ASSERT_EQ(item.has_value(), c.kept);
    if (item) {
        EXPECT_EQ(item->text()->text, c.typed);
        // A kept text stays selected after editing ends.
        EXPECT_EQ(model.selectedItemID(), id);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, WhiteboardEndEditingTest, ::testing::ValuesIn(kEndEditingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhiteboardModelPlacingTest, UpdateTextChangesOnlyATextAndOnlyWhenDifferent) {
    model.addText({100, 100});
    const QUuid id = *model.editingTextID();
    model.updateText(id, QStringLiteral("Hello"));
    const qsizetype depth = model.undoStack().size();
    forgetCalls();
    // Setting the same text again is a no-op with no callback.
    model.updateText(id, QStringLiteral("Hello"));
    EXPECT_EQ(callbackCalls(), 0);

    model.updateText(id, QStringLiteral("Hello there "));
    EXPECT_EQ(itemWithID(id).text()->text, QStringLiteral("Hello there "));
    EXPECT_EQ(contentCalls.size(), 1u);
    // Edits change the text in place, leaving the undo depth where it was.
    EXPECT_EQ(model.undoStack().size(), depth) << "typing pushes nothing";

    const QUuid rectangle = placeRectangle(QRectF(500, 500, 40, 40));
    const WhiteboardDocument before = model.document();
    // updateText ignores an id that names a rectangle or no item at all.
    model.updateText(rectangle, QStringLiteral("no"));
    model.updateText(QUuid::createUuid(), QStringLiteral("no"));
    EXPECT_EQ(model.document(), before);
}

TEST_F(WhiteboardModelPlacingTest, BeginTextEditingOnlyForATextAndWithoutUndoEntry) {
    const QUuid text = placeText({10, 10}, QStringLiteral("Title"));
    const QUuid rectangle = placeRectangle(QRectF(300, 300, 50, 50));
    model.setTool(WhiteboardTool::pen);
    const qsizetype depth = model.undoStack().size();

    // A rectangle cannot be edited: editing stays empty and the tool is not switched.
    model.beginTextEditing(rectangle);
    EXPECT_FALSE(model.editingTextID());
    EXPECT_EQ(model.tool(), WhiteboardTool::pen);

    model.beginTextEditing(text);
    EXPECT_EQ(model.editingTextID(), text);
    EXPECT_EQ(model.selectedItemID(), text);
    EXPECT_EQ(model.tool(), WhiteboardTool::select);
    // Beginning an edit selects the text and switches to select but pushes no undo entry.
    EXPECT_EQ(model.undoStack().size(), depth);
}

// ---- shapes ----

TEST_F(WhiteboardModelPlacingTest, DraftWithAnotherToolOnlyMovesTheAnchor) {
    model.setTool(WhiteboardTool::pen);
    // With the pen, beginDraft still records the anchor but creates no draft, so the rest of the
    // drag changes nothing and calls nothing.
    model.beginDraft({30, 40});
    EXPECT_TRUE(exactlyEqual(model.draftAnchor(), QPointF(30, 40)));
    model.updateDraft({300, 400});
    model.endDraft();
    EXPECT_FALSE(model.draftItem());
    EXPECT_TRUE(model.document().items.isEmpty());
    EXPECT_TRUE(model.undoStack().isEmpty());
    EXPECT_EQ(callbackCalls(), 0);
}

TEST_F(WhiteboardModelPlacingTest, RectangleDraggedUpAndLeftHasAPositiveFrame) {
    model.setTool(WhiteboardTool::rectangle);
    model.beginDraft({100, 100});
    // A drag from (100, 100) to (40, 300) gives x 40, width 60, y 100, height 200: the smaller
    // coordinate becomes the origin, so the size stays positive.
    model.updateDraft({40, 300});
    ASSERT_TRUE(model.draftItem() && model.draftItem()->rectangle());
    EXPECT_TRUE(sameFrame(model.draftItem()->rectangle()->frame, QRectF(40, 100, 60, 200)));
    EXPECT_TRUE(model.document().items.isEmpty()) << "a draft is never part of the document";
}

TEST_F(WhiteboardModelPlacingTest, ArrowDraftStartsAtTheAnchorAndFollowsItsEnd) {
    model.setTool(WhiteboardTool::arrow);
    model.beginDraft({10, 20});
    model.updateDraft({50, 20});
    // The anchor stays the arrow's start; only the end follows each update.
    model.updateDraft({70, 90});
    const WhiteboardArrow arrow = *model.draftItem()->arrow();
    EXPECT_EQ(arrow.start, QPointF(10, 20));
    EXPECT_EQ(arrow.end, QPointF(70, 90));
}

struct ShapeCommitCase {
    std::string_view name;
    WhiteboardTool tool;
    QPointF to;  // dragged from (100, 100)
    bool committed;
};

// Each drag starts at (100, 100). A rectangle needs both sides at least 12, as 112 − 100 shows. An
// arrow needs a length of at least 12, as the drop to y 88 shows. 11.9 falls short either way.
const ShapeCommitCase kShapeCommitCases[] = {
    {"RectangleTooLowDiscarded", WhiteboardTool::rectangle, {112, 111.9}, false},
    {"RectangleTooNarrowDiscarded", WhiteboardTool::rectangle, {111.9, 112}, false},
    {"RectangleOfTheSmallestSizeCommitted", WhiteboardTool::rectangle, {112, 112}, true},
    {"ArrowTooShortDiscarded", WhiteboardTool::arrow, {111.9, 100}, false},
    {"ArrowOfTheShortestLengthCommitted", WhiteboardTool::arrow, {100, 88}, true},
    {"ClickWithoutDragDiscarded", WhiteboardTool::arrow, {100, 100}, false},
};

class WhiteboardShapeCommitTest : public test::WhiteboardModelFixture,
                                  public ::testing::WithParamInterface<ShapeCommitCase> {};

TEST_P(WhiteboardShapeCommitTest, CommitsOnlyShapesOfTheSmallestSize) {
    const ShapeCommitCase& c = GetParam();
    // The id is read from the draft even when endDraft then discards it.
    const QUuid id = dragShape(c.tool, {100, 100}, c.to);
    EXPECT_FALSE(model.draftItem());
    EXPECT_EQ(model.document().items.size(), c.committed ? 1 : 0);
    EXPECT_EQ(model.undoStack().size(), c.committed ? 1 : 0);
    EXPECT_EQ(model.selectedItemID().has_value(), c.committed);
    // A committed shape is selected and the tool returns to select; a discarded one leaves the
    // drawing tool active.
    EXPECT_EQ(model.tool(), c.committed ? WhiteboardTool::select : c.tool);
    if (c.committed) {
        EXPECT_EQ(model.document().items[0].id(), id);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, WhiteboardShapeCommitTest, ::testing::ValuesIn(kShapeCommitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhiteboardModelPlacingTest, NewShapesAreAtLeastTwoWide) {
    // A line width of 1 is raised to 2 for new shapes, while 6 is kept.
    for (const auto& [lineWidth, expected] : {std::pair{1.0, 2.0}, std::pair{6.0, 6.0}}) {
        model.setLineWidth(lineWidth);
        model.setColor({0.2, 0.4, 0.6});
        const QUuid arrow = placeArrow({0, 0}, {100, 0});
        const QUuid rectangle = placeRectangle(QRectF(0, 100, 50, 50));
        EXPECT_EQ(itemWithID(arrow).arrow()->width, expected) << lineWidth;
        EXPECT_EQ(itemWithID(rectangle).rectangle()->width, expected) << lineWidth;
        EXPECT_EQ(itemWithID(rectangle).rectangle()->color, (WhiteboardColor{0.2, 0.4, 0.6}));
    }
}

}  // namespace
}  // namespace rendivo

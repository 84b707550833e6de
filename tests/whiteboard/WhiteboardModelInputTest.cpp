/*
 * Checks two things about the whiteboard model: operations given numbers a board cannot store must
 * refuse them completely, and undo entries and callback copies must share stroke and item storage
 * with the live document. Each bad-input row loads BadInputBoard, runs an optional prepare step,
 * snapshots the state and clears recorded calls. It then runs its act step and demands the same
 * state, no callback, and a document that still encodes to JSON. The storage tests load a board of
 * 2,000 strokes and compare the constData pointers of Qt's implicitly shared lists to show that
 * copies were not deep.
 */
#include "whiteboard/WhiteboardModel.h"

#include "WhiteboardModelFixture.h"
#include "model/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string_view>

namespace rendivo {
namespace {

constexpr double kBadNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kBadInfinity = std::numeric_limits<double>::infinity();
const WhiteboardColor kBadInputInk{0.2, 0.2, 0.2};

// ---- numbers the board cannot store ----

// The board every bad-input row starts from: one of each kind, a rectangle
// far out at x 1e308, the text selected.
struct BadInputBoard {
    // The ids that rows refer to are fixed per BadInputBoard instance, while document() gives the
    // stroke and the image fresh ids on each call.
    QUuid text = QUuid::createUuid();
    QUuid arrow = QUuid::createUuid();
    QUuid near = QUuid::createUuid();
    QUuid far = QUuid::createUuid();

    WhiteboardDocument document() const {
        WhiteboardDocument board;
        board.strokes.append(WhiteboardStroke{QUuid::createUuid(), {{10, 10}, {60, 60}}, kBadInputInk, 4});
        board.items.append(WhiteboardImage{QUuid::createUuid(), QUrl::fromLocalFile("/i.png"), {0, 0, 96, 48}, 2});
        board.items.append(WhiteboardText{text, QStringLiteral("Hi"), {400, 400}, 40, kBadInputInk});
        board.items.append(WhiteboardArrow{arrow, {0, 500}, {100, 500}, kBadInputInk, 4});
        board.items.append(WhiteboardRectangle{near, {600, 600, 50, 50}, kBadInputInk, 2});
        // far sits at x 1e308, so moving it by a further 1e308 (MoveItemPastTheLargestNumber)
        // would overflow to infinity.
        board.items.append(WhiteboardRectangle{far, {1e308, 0, 50, 50}, kBadInputInk, 2});
        return board;
    }
};

using BoardStep = std::function<void(WhiteboardModel&, const BadInputBoard&)>;

struct BadInputCase {
    std::string_view name;
    BoardStep prepare;  // may be empty
    BoardStep act;
};

// NaN in x and infinity in y, so the check on each coordinate is exercised.
const QPointF kNaNPoint(kBadNaN, 10);
const QPointF kInfinitePoint(10, kBadInfinity);

// Shared prepare step for rows whose setting reaches only a selected shape.
void selectRectangle(WhiteboardModel& m, const BadInputBoard& b) {
    m.setSelectedItemID(b.near);
}

// Each row's name becomes its test name. The overflow rows pass finite inputs whose derived value
// is not finite. A draft from x -1e308 to 1e308 is 2e308 wide. An image of 1e308 by 1e-308 has an
// aspect ratio of 1e616. An arrow whose start was first moved to -1.7e308 (accepted, being finite)
// spans 3.4e308 once its end goes to 1.7e308. Each exceeds the largest double, about 1.8e308.
const BadInputCase kBadInputCases[] = {
    {"BeginStrokeAtNaN", {}, [](WhiteboardModel& m, const BadInputBoard&) { m.beginStroke(kNaNPoint); }},
    {"ContinueStrokeAtNaN", [](WhiteboardModel& m, const BadInputBoard&) { m.beginStroke({5, 5}); },
     [](WhiteboardModel& m, const BadInputBoard&) { m.continueStroke(kNaNPoint); }},
    {"ContinueStrokeAtInfinity", [](WhiteboardModel& m, const BadInputBoard&) { m.beginStroke({5, 5}); },
     [](WhiteboardModel& m, const BadInputBoard&) { m.continueStroke(kInfinitePoint); }},
    {"EraseAtNaN", {}, [](WhiteboardModel& m, const BadInputBoard&) { m.erase(kNaNPoint); }},
    {"AddTextAtNaN", {}, [](WhiteboardModel& m, const BadInputBoard&) { m.addText(kNaNPoint); }},
    {"BeginDraftAtNaN", [](WhiteboardModel& m, const BadInputBoard&) { m.setTool(WhiteboardTool::rectangle); },
     [](WhiteboardModel& m, const BadInputBoard&) { m.beginDraft(kNaNPoint); }},
    {"UpdateDraftAtNaN",
     [](WhiteboardModel& m, const BadInputBoard&) {
         // The arrow draft exists before updateDraft, so only the NaN end can be refused.
         m.setTool(WhiteboardTool::arrow);
         m.beginDraft({5, 5});
     },
     [](WhiteboardModel& m, const BadInputBoard&) { m.updateDraft(kNaNPoint); }},
    {"UpdateDraftOverflowingItsSize",
     [](WhiteboardModel& m, const BadInputBoard&) {
         m.setTool(WhiteboardTool::rectangle);
         m.beginDraft({-1e308, 0});
     },
     [](WhiteboardModel& m, const BadInputBoard&) { m.updateDraft({1e308, 10}); }},
    {"SelectItemAtNaNWhileEditing", [](WhiteboardModel& m, const BadInputBoard& b) { m.beginTextEditing(b.text); },
     [](WhiteboardModel& m, const BadInputBoard&) { m.selectItem(kNaNPoint); }},
    {"AddImageOfNaNWidth", {},
     [](WhiteboardModel& m, const BadInputBoard&) { m.addImage(QUrl::fromLocalFile("/a.png"), {kBadNaN, 10}); }},
    {"AddImageOfInfiniteWidth", {},
     [](WhiteboardModel& m, const BadInputBoard&) { m.addImage(QUrl::fromLocalFile("/a.png"), {kBadInfinity, 10}); }},
    {"AddImageOfNegativeWidth", {},
     [](WhiteboardModel& m, const BadInputBoard&) { m.addImage(QUrl::fromLocalFile("/a.png"), {-100, 50}); }},
    {"AddImageOfOverflowingAspectRatio", {},
     [](WhiteboardModel& m, const BadInputBoard&) { m.addImage(QUrl::fromLocalFile("/a.png"), {1e308, 1e-308}); }},
    {"ApplyLineWidthNaN", selectRectangle, [](WhiteboardModel& m, const BadInputBoard&) { m.applyLineWidth(kBadNaN); }},
    {"ApplyFontSizeNaN", [](WhiteboardModel& m, const BadInputBoard& b) { m.setSelectedItemID(b.text); },
     [](WhiteboardModel& m, const BadInputBoard&) { m.applyFontSize(kBadNaN); }},
    {"ApplyColorWithANaNComponent", selectRectangle,
     [](WhiteboardModel& m, const BadInputBoard&) { m.applyColor({0.5, kBadNaN, 0.5}); }},
    {"MoveItemByNaN", {}, [](WhiteboardModel& m, const BadInputBoard& b) { m.moveItem(b.near, {kBadNaN, 0}); }},
    {"MoveItemPastTheLargestNumber", {},
     [](WhiteboardModel& m, const BadInputBoard& b) { m.moveItem(b.far, {1e308, 0}); }},
    {"MoveArrowEndpointToNaN", {},
     [](WhiteboardModel& m, const BadInputBoard& b) { m.moveArrowEndpoint(b.arrow, ArrowEnd::end, kNaNPoint); }},
    {"MoveArrowEndpointOverflowingItsSpan",
     [](WhiteboardModel& m, const BadInputBoard& b) { m.moveArrowEndpoint(b.arrow, ArrowEnd::start, {-1.7e308, 500}); },
     [](WhiteboardModel& m, const BadInputBoard& b) { m.moveArrowEndpoint(b.arrow, ArrowEnd::end, {1.7e308, 500}); }},
    {"ResizeItemToAnInfiniteWidth", {},
     [](WhiteboardModel& m, const BadInputBoard& b) { m.resizeItem(b.near, kBadInfinity); }},
    {"ResizeItemToANaNHeight", {},
     [](WhiteboardModel& m, const BadInputBoard& b) { m.resizeItem(b.near, 100, kBadNaN); }},
    {"ResizeTextToANaNWidth", {}, [](WhiteboardModel& m, const BadInputBoard& b) { m.resizeItem(b.text, kBadNaN); }},
};

class WhiteboardBadInputTest : public test::WhiteboardModelFixture,
                               public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(WhiteboardBadInputTest, ChangesNothingAndTheBoardStillEncodes) {
    const BadInputCase& c = GetParam();
    // The board is kept so the act step looks up the same ids that were loaded.
    const BadInputBoard board;
    model.setDocument(board.document());
    // prepare runs before the snapshot, so its own changes belong to the expected state.
    if (c.prepare)
        c.prepare(model, board);
    const test::WhiteboardModelState before(model);
    // Drops the calls from setDocument and prepare so that only the act step's calls are counted.
    forgetCalls();

    c.act(model, board);
    EXPECT_TRUE(test::WhiteboardModelState(model) == before);
    EXPECT_EQ(callbackCalls(), 0);
    // Encoding must not throw, so no NaN or infinity may have reached the stored document.
    EXPECT_NO_THROW(json::encodeDocument(model.document()));
    // A stroke left active by prepare is not yet in the document, so it is encoded on its own.
    if (model.activeStroke()) {
        EXPECT_NO_THROW(model.activeStroke()->toJson());
    }
}

// Each case is named after its row, e.g.
// Operations/WhiteboardBadInputTest.ChangesNothingAndTheBoardStillEncodes/EraseAtNaN.
INSTANTIATE_TEST_SUITE_P(Operations, WhiteboardBadInputTest, ::testing::ValuesIn(kBadInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

using WhiteboardModelSettingsTest = test::WhiteboardModelFixture;

TEST_F(WhiteboardModelSettingsTest, SettingsRefuseNumbersThatAreNotFinite) {
    // Each setter is given a value that is not finite and must keep its initial value.
    model.setLineWidth(kBadNaN);
    model.setFontSize(kBadInfinity);
    model.setColor({kBadInfinity, 0, 0});
    EXPECT_EQ(model.lineWidth(), WhiteboardModel::kInitialLineWidth);
    EXPECT_EQ(model.fontSize(), WhiteboardModel::kInitialFontSize);
    EXPECT_EQ(model.color(), WhiteboardModel::kInitialColor);
}

// ---- shared storage ----

// 2,000 strokes of 100 points and a few items.
WhiteboardDocument crowdedBoard() {
    // Stroke s starts at x = (s % 40) × 40 and y = (s / 40) × 20, giving 50 rows of 40; stroke 41
    // starts at (40, 20). Its 100 points step by 0.3 in x and 0.1 in y.
    WhiteboardDocument board;
    board.strokes.reserve(2000);
    for (int s = 0; s < 2000; ++s) {
        WhiteboardStroke stroke{QUuid::createUuid(), {}, kBadInputInk, 3};
        stroke.points.reserve(100);
        for (int p = 0; p < 100; ++p)
            stroke.points.append(QPointF(s % 40 * 40 + p * 0.3, s / 40 * 20 + p * 0.1));
        board.strokes.append(stroke);
    }
    // Twenty 40-wide rectangles along y 900, at x 0, 50 … 950.
    for (int i = 0; i < 20; ++i)
        board.items.append(WhiteboardRectangle{QUuid::createUuid(), QRectF(i * 50, 900, 40, 40), kBadInputInk, 2});
    return board;
}

// Whether the first `count` strokes of the two documents hold their points
// in the same storage.
bool sharePoints(const WhiteboardDocument& a, const WhiteboardDocument& b, qsizetype count) {
    // Equal constData pointers mean two point lists share one buffer, and any deep copy of a
    // stroke makes them differ. Both documents must hold at least count strokes.
    for (qsizetype i = 0; i < count; ++i)
        if (a.strokes.at(i).points.constData() != b.strokes.at(i).points.constData())
            return false;
    return true;
}

class WhiteboardUndoSharesStorageTest : public test::WhiteboardModelFixture {
protected:
    // Every test starts from the crowded board, where a deep copy would copy 200,000 points.
    WhiteboardUndoSharesStorageTest() { model.setDocument(crowdedBoard()); }
};

TEST_F(WhiteboardUndoSharesStorageTest, UndoSharesStorageWithTheDocument) {
    // Pushing right after setDocument must store a copy that shares every list with the document.
    model.pushUndo();
    const WhiteboardDocument& entry = model.undoStack().last();
    EXPECT_EQ(entry.strokes.constData(), model.document().strokes.constData());
    EXPECT_EQ(entry.items.constData(), model.document().items.constData());
    EXPECT_TRUE(sharePoints(entry, model.document(), 2000));
}

TEST_F(WhiteboardUndoSharesStorageTest, UndoSharesStorageBetweenEntriesAfterAStroke) {
    // Each stroke pushes the board from before it, giving entries of 2,000 and 2,001 strokes.
    drawStroke({{5, 5}, {50, 5}});
    drawStroke({{5, 50}, {50, 50}});
    const QList<WhiteboardDocument>& stack = model.undoStack();
    ASSERT_EQ(stack.size(), 2);
    const WhiteboardDocument& older = stack[0];
    const WhiteboardDocument& newer = stack[1];
    ASSERT_EQ(older.strokes.size(), 2000);
    ASSERT_EQ(newer.strokes.size(), 2001);
    // The 2,000 strokes common to both entries share their points, and the newer entry shares all
    // 2,001 with the live document.
    EXPECT_TRUE(sharePoints(older, newer, 2000));
    EXPECT_TRUE(sharePoints(newer, model.document(), 2001));
    EXPECT_EQ(older.items.constData(), model.document().items.constData()) << "a stroke copies no item";

    const WhiteboardDocument beforeUndo = model.document();
    // undo restores the newer entry, whose strokes are the same 2,001 that the document held.
    model.undo();
    EXPECT_TRUE(sharePoints(beforeUndo, model.document(), 2001)) << "restoring copies nothing either";
}

TEST_F(WhiteboardUndoSharesStorageTest, UndoSharesStorageWithWhatTheContentCallbackCopies) {
    test::BoardContentCall snapshot;
    // Replaces the fixture's recorder with one that keeps only the latest call.
    model.setOnContentChange([&](const WhiteboardDocument& document, const std::optional<WhiteboardStroke>& stroke,
                                 const std::optional<WhiteboardItem>& draft) { snapshot = {document, stroke, draft}; });
    model.beginStroke({100, 100});
    model.continueStroke({120, 100});
    // Mid-stroke callbacks hand over the document and the active stroke without copying their
    // lists.
    EXPECT_EQ(snapshot.document.strokes.constData(), model.document().strokes.constData());
    EXPECT_EQ(snapshot.document.items.constData(), model.document().items.constData());
    EXPECT_EQ(snapshot.activeStroke->points.constData(), model.activeStroke()->points.constData());

    model.endStroke();
    // A value copy of the last callback's document, kept before erase overwrites snapshot.
    const WhiteboardDocument afterStroke = snapshot.document;
    EXPECT_TRUE(sharePoints(afterStroke, model.document(), 2001));
    model.erase({100, 100});  // the new stroke and a few of the board's
    // erase pushes the board from before it, which must still share points with afterStroke.
    EXPECT_TRUE(sharePoints(afterStroke, model.undoStack().last(), 2001));
    // snapshot now holds what erase reported, so every surviving stroke must share points with the
    // document.
    EXPECT_TRUE(sharePoints(snapshot.document, model.document(), model.document().strokes.size()));
}

}  // namespace
}  // namespace rendivo

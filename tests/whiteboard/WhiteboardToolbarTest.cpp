/*
 * Checks the whiteboard toolbar inside a shown whiteboard view: the six-tool picker, the row that
 * switches between text sizes and line widths, the colour swatches, undo, clear, the tray button,
 * the delete keys, and how the controls wrap onto more rows in a narrow window. Each test calls
 * showView, which builds the view on the fixture's model and library and counts close requests.
 * The test then drives either the model or the buttons and checks that the other follows.
 * Parameterised suites cover which row shows and which tool remains after a colour or width click.
 */
#include "whiteboard/WhiteboardToolbar.h"

#include "WhiteboardWindowFixture.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "whiteboard/TextEditingOverlay.h"
#include "whiteboard/WhiteboardInteractionView.h"
#include "whiteboard/WhiteboardView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo {
namespace {

// The kind of item select() places and selects before a check.
enum class Selected { nothing, text, arrow };

class WhiteboardToolbarTest : public test::WhiteboardWindowFixture {
protected:
    ~WhiteboardToolbarTest() override { view.reset(); }

    void showView() {
        // The close callback only counts, so a test can check that the close button asks exactly
        // once.
        view = std::make_unique<WhiteboardView>(model, library, [this] { ++closeRequests; }, recordCanvas());
        view->resize(1100, 720);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Made the active window so that keyboard shortcuts and focus behave as they would in use.
        QApplication::setActiveWindow(view.get());
        settleWindow(20);
    }
    WhiteboardToolbar& bar() { return *view->toolbar(); }

    // Puts an item of the kind on the board and selects it under `tool`.
    void select(Selected kind, WhiteboardTool tool) {
        // Stays empty for Selected::nothing, so setSelectedItemID below clears any selection.
        std::optional<QUuid> id;
        if (kind == Selected::text)
            id = placeText({100, 100}, QStringLiteral("Hello"));
        else if (kind == Selected::arrow)
            id = placeArrow({100, 100}, {400, 300});
        model.setTool(tool);
        model.setSelectedItemID(id);
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Returns the index of the one checked button, -1 when none is checked, and -2 as soon as a
    // second one is found. A result of 1 therefore proves that the second button alone is checked.
    static int checkedIndex(const QList<QAbstractButton*>& buttons) {
        int found = -1;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) {
                if (found >= 0)
                    return -2;  // more than one
                found = i;
            }
        return found;
    }

    std::unique_ptr<WhiteboardView> view;
    int closeRequests = 0;
};

TEST_F(WhiteboardToolbarTest, ToolPickerOffersTheSixToolsAndFollowsTheModel) {
    showView();
    const QList<RendivoSegment*>& segments = bar().toolPicker()->segments();
    ASSERT_EQ(segments.size(), 6);
    const QStringList tips{"Select", "Pen", "Eraser", "Text", "Arrow", "Rectangle"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(segments[i]->toolTip(), tips[i]);
    EXPECT_EQ(bar().toolPicker()->width(), 230);

    // Segment 4 is Arrow, by the tooltip order above.
    click(segments[4]);
    EXPECT_EQ(model.tool(), WhiteboardTool::arrow);
    // Changing the model moves the check: the eraser segment is now checked and the arrow segment
    // is not.
    model.setTool(WhiteboardTool::eraser);
    EXPECT_TRUE(segments[2]->isChecked());
    EXPECT_FALSE(segments[4]->isChecked());

    click(bar().closeButton());
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(bar().closeButton()->toolTip(), QStringLiteral("Hide whiteboard"));
}

// One case: the tool and selection to set up, and whether the text-size row should show instead of
// the line widths.
struct RowCase {
    std::string_view name;
    WhiteboardTool tool;
    Selected selected;
    bool showsSizes;
};

// A chosen text tool or a selected text shows sizes, even under the pen; an arrow selection or any
// other tool shows widths.
const RowCase kRowCases[] = {
    {"PenShowsWidths", WhiteboardTool::pen, Selected::nothing, false},
    {"TextToolShowsSizes", WhiteboardTool::text, Selected::nothing, true},
    {"SelectWithATextShowsSizes", WhiteboardTool::select, Selected::text, true},
    {"PenWithATextSelectedShowsSizes", WhiteboardTool::pen, Selected::text, true},
    {"SelectWithAnArrowShowsWidths", WhiteboardTool::select, Selected::arrow, false},
    {"EraserShowsWidths", WhiteboardTool::eraser, Selected::nothing, false},
};

class WhiteboardToolbarRowTest : public WhiteboardToolbarTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(WhiteboardToolbarRowTest, SizesForTextsWidthsOtherwise) {
    const RowCase& c = GetParam();
    showView();
    select(c.selected, c.tool);
    EXPECT_EQ(bar().textSizeRow()->isVisible(), c.showsSizes);
    // The two rows never show together.
    EXPECT_EQ(bar().lineWidthRow()->isVisible(), !c.showsSizes);
    if (c.showsSizes) {
        QStringList tips;
        for (QAbstractButton* button : bar().textSizeButtons())
            tips << button->toolTip();
        EXPECT_EQ(tips, QStringList({"Text size 28", "Text size 40", "Text size 56", "Text size 80"}));
        EXPECT_EQ(checkedIndex(bar().textSizeButtons()), 1);  // 40 at first
    } else {
        QStringList tips;
        for (QAbstractButton* button : bar().lineWidthButtons())
            tips << button->toolTip();
        EXPECT_EQ(tips, QStringList({"Line width 2", "Line width 4", "Line width 8", "Line width 14"}));
        EXPECT_EQ(checkedIndex(bar().lineWidthButtons()), 1);  // 4 at first
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardToolbarRowTest, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

struct ColourCase {
    std::string_view name;
    WhiteboardTool tool;
    WhiteboardTool after;
};

// A colour pick turns only the eraser into the pen; every other tool here stays.
const ColourCase kColourCases[] = {
    {"EraserSwitchesToThePen", WhiteboardTool::eraser, WhiteboardTool::pen},
    {"SelectStays", WhiteboardTool::select, WhiteboardTool::select},
    {"TextStays", WhiteboardTool::text, WhiteboardTool::text},
    {"RectangleStays", WhiteboardTool::rectangle, WhiteboardTool::rectangle},
};

class WhiteboardToolbarColourTest : public WhiteboardToolbarTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(WhiteboardToolbarColourTest, AppliesTheColourAndLeavesOnlyTheEraser) {
    const ColourCase& c = GetParam();
    showView();
    model.setTool(c.tool);
    click(bar().swatches()[1]);
    // Swatch 1 sets the model colour to palette entry 1.
    EXPECT_EQ(model.color(), WhiteboardToolbar::kPalette[1]);
    EXPECT_EQ(model.tool(), c.after);
    EXPECT_EQ(checkedIndex(bar().swatches()), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardToolbarColourTest, ::testing::ValuesIn(kColourCases),
                         [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(WhiteboardToolbarTest, ASwatchIsChosenOnlyForExactlyItsColour) {
    showView();
    EXPECT_EQ(checkedIndex(bar().swatches()), 0);  // the model's first colour
    // A colour equal to no palette entry leaves every swatch unchecked, which gives -1.
    model.setColor({0.9, 0.22, 0.21000001});
    EXPECT_EQ(checkedIndex(bar().swatches()), -1);
    model.setColor({0.16, 0.47, 0.96});
    // An exact palette colour checks its own swatch, here index 4.
    EXPECT_EQ(checkedIndex(bar().swatches()), 4);
}

struct WidthCase {
    std::string_view name;
    WhiteboardTool tool;
    Selected selected;
    WhiteboardTool after;
};

// A width pick with nothing to apply it to switches to the pen; with a selected arrow or a line
// tool chosen, the tool stays.
const WidthCase kWidthCases[] = {
    {"SelectWithNothingSwitchesToThePen", WhiteboardTool::select, Selected::nothing, WhiteboardTool::pen},
    {"EraserSwitchesToThePen", WhiteboardTool::eraser, Selected::nothing, WhiteboardTool::pen},
    {"SelectWithAnArrowStays", WhiteboardTool::select, Selected::arrow, WhiteboardTool::select},
    {"ArrowStays", WhiteboardTool::arrow, Selected::nothing, WhiteboardTool::arrow},
    {"RectangleStays", WhiteboardTool::rectangle, Selected::nothing, WhiteboardTool::rectangle},
};

class WhiteboardToolbarWidthTest : public WhiteboardToolbarTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WhiteboardToolbarWidthTest, AppliesTheWidthAndSwitchesToThePenOnlyWithoutUse) {
    const WidthCase& c = GetParam();
    showView();
    select(c.selected, c.tool);
    // Button 3 is the 14-point width, by the tooltip order in the row cases.
    click(bar().lineWidthButtons()[3]);
    EXPECT_EQ(model.lineWidth(), 14);
    EXPECT_EQ(model.tool(), c.after);
    EXPECT_EQ(checkedIndex(bar().lineWidthButtons()), 3);
    if (c.selected == Selected::arrow) {
        // With an arrow selected, the width also goes to that arrow.
        EXPECT_EQ(model.selectedItem()->arrow()->width, 14);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WhiteboardToolbarWidthTest, ::testing::ValuesIn(kWidthCases),
                         [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

TEST_F(WhiteboardToolbarTest, TextSizeAppliesToTheSelectedText) {
    showView();
    select(Selected::text, WhiteboardTool::select);
    // Button 3 is size 80; it sets both the model's size and the selected text's size.
    click(bar().textSizeButtons()[3]);
    EXPECT_EQ(model.fontSize(), 80);
    EXPECT_EQ(model.selectedItem()->text()->fontSize, 80);
    EXPECT_EQ(checkedIndex(bar().textSizeButtons()), 3);
}

// A text placed and not typed yet survives the toolbar: a size or a colour
// picked while typing goes to that text, and its field stays open, also
// when the keyboard tabs away to reach the toolbar.
TEST_F(WhiteboardToolbarTest, ASizeOrAColourPickedWhileTypingGoesToTheTextAndKeepsItsField) {
    showView();
    model.setTool(WhiteboardTool::text);
    WhiteboardInteractionView* canvas = view->stage()->interactionView();
    // A click with the text tool places a new text and opens its field with focus.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(200, 150));
    TextEditingOverlay* overlay = canvas->textEditingOverlay();
    ASSERT_NE(overlay, nullptr);
    const QUuid text = *model.editingTextID();
    ASSERT_TRUE(overlay->field()->hasFocus());

    click(bar().textSizeButtons()[3]);
    click(bar().swatches()[1]);
    // The size and colour clicks keep the same text in editing and the same overlay.
    EXPECT_EQ(model.editingTextID(), text);
    EXPECT_EQ(canvas->textEditingOverlay(), overlay);
    EXPECT_TRUE(overlay->field()->hasFocus());
    ASSERT_TRUE(firstItem(text, model.document().items).has_value());
    EXPECT_EQ(itemWithID(text).text()->fontSize, 80);
    EXPECT_EQ(itemWithID(text).text()->color, WhiteboardToolbar::kPalette[1]);

    // Tab moves focus away, yet the same text stays the one being edited.
    QTest::keyClick(overlay->field(), Qt::Key_Tab);
    EXPECT_FALSE(overlay->field()->hasFocus());
    EXPECT_EQ(model.editingTextID(), text);
    // Focus returns to the field before typing, so the keys reach the text.
    overlay->field()->setFocus(Qt::BacktabFocusReason);
    QTest::keyClicks(overlay->field(), QStringLiteral("Hi"));
    EXPECT_EQ(itemWithID(text).text()->text, QStringLiteral("Hi"));

    // A click elsewhere on the canvas ends the typing.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(500, 400));
    // The click at (500, 400) ends editing; the typed words and the size of 80 remain.
    EXPECT_EQ(model.editingTextID(), std::nullopt);
    EXPECT_EQ(itemWithID(text).text()->text, QStringLiteral("Hi"));
    EXPECT_EQ(itemWithID(text).text()->fontSize, 80);
}

// A window narrower than the toolbar's one row, as on a small screen, flows
// the controls onto more rows: every control within the bar and none over
// another, undo, clear and the tray still ending the first row.
TEST_F(WhiteboardToolbarTest, ANarrowWindowFlowsTheControlsOntoMoreRows) {
    showView();
    const int oneRow = bar().height();
    // 1100 fits one row; 656 and 420 must wrap.
    for (const int width : {1100, 656, 420}) {
        SCOPED_TRACE(width);
        view->resize(width, 720);
        settleWindow(20);
        // Order matters: index 0 is the close button and index 4 the tray button, both used below.
        QList<QWidget*> controls{bar().closeButton(), bar().toolPicker(), bar().undoButton(), bar().clearButton(),
                                 bar().trayButton()};
        for (QAbstractButton* button : bar().swatches() + bar().lineWidthButtons())
            controls.append(button);
        QList<QRect> places;
        for (QWidget* control : controls) {
            ASSERT_TRUE(control->isVisible()) << control->accessibleName().toStdString();
            // Each control's rectangle is mapped into the bar's coordinates, so controls in nested
            // layouts can be compared.
            places.append(QRect(control->mapTo(&bar(), QPoint(0, 0)), control->size()));
            EXPECT_TRUE(bar().rect().contains(places.back())) << control->accessibleName().toStdString();
        }
        for (int i = 0; i < places.size(); ++i)
            for (int j = i + 1; j < places.size(); ++j)
                EXPECT_FALSE(places[i].intersects(places[j]))
                    << controls[i]->accessibleName().toStdString() << " over "
                    << controls[j]->accessibleName().toStdString();
        // The tray button ends 12 points from the bar's right edge; right() is the last pixel,
        // hence the − 1.
        EXPECT_EQ(places[4].right(), bar().width() - 12 - 1);
        // The tray button stays on the first row with the close button at every width.
        EXPECT_NEAR(places[4].center().y(), places[0].center().y(), 1);
        if (width == 1100)
            EXPECT_EQ(bar().height(), oneRow);
        else
            EXPECT_GT(bar().height(), oneRow);
    }
    // The view's minimum width still allows the narrowest case of 420.
    EXPECT_LE(view->minimumSizeHint().width(), 420);
}

TEST_F(WhiteboardToolbarTest, UndoAndClearFollowTheHistoryAndTheBoard) {
    showView();
    EXPECT_FALSE(bar().undoButton()->isEnabled());
    EXPECT_FALSE(bar().clearButton()->isEnabled());
    EXPECT_EQ(bar().undoButton()->toolTip(), QStringLiteral("Undo"));
    EXPECT_EQ(bar().clearButton()->toolTip(), QStringLiteral("Clear whiteboard"));
    EXPECT_EQ(bar().undoButton()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    drawStroke({{10, 10}, {200, 200}});
    EXPECT_TRUE(bar().undoButton()->isEnabled());
    EXPECT_TRUE(bar().clearButton()->isEnabled());
    // Ctrl+Z reaches the undo button through its shortcut.
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    settleWindow(250);  // a shortcut clicks the button as if pressed a moment
    EXPECT_TRUE(model.document().strokes.isEmpty());
    EXPECT_FALSE(bar().undoButton()->isEnabled());

    drawStroke({{10, 10}, {200, 200}});
    click(bar().clearButton());
    // Clearing removes both strokes and items.
    EXPECT_TRUE(model.document().isEmpty());
    // The clear itself can be undone, yet there is nothing left to clear.
    EXPECT_TRUE(bar().undoButton()->isEnabled());
    EXPECT_FALSE(bar().clearButton()->isEnabled());
}

TEST_F(WhiteboardToolbarTest, UndoKeyDoesNothingOnAFreshBoard) {
    showView();
    // A snapshot of the model; equality after the key shows that nothing changed.
    const test::WhiteboardModelState before(model);
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    settleWindow(250);
    EXPECT_EQ(test::WhiteboardModelState(model), before);
}

TEST_F(WhiteboardToolbarTest, TrayButtonFlipsTheTrayAndNamesWhatItWillDo) {
    showView();
    ASSERT_TRUE(model.showsAssetTray());
    // The tooltip names what a click will do, so it flips along with the tray.
    EXPECT_EQ(bar().trayButton()->toolTip(), QStringLiteral("Hide image library"));
    click(bar().trayButton());
    EXPECT_FALSE(model.showsAssetTray());
    EXPECT_EQ(bar().trayButton()->toolTip(), QStringLiteral("Show image library"));
    EXPECT_EQ(bar().trayButton()->accessibleName(), QStringLiteral("Show image library"));
}

TEST_F(WhiteboardToolbarTest, DeleteOrBackspaceRemovesTheSelectionButNotWhileATextIsEdited) {
    showView();
    // Each key gets a freshly placed and selected rectangle and must leave the board without
    // items.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        const QUuid rectangle = placeRectangle(QRectF(100, 100, 200, 100));
        model.setTool(WhiteboardTool::select);
        model.setSelectedItemID(rectangle);
        QTest::keyClick(view.get(), key);
        EXPECT_TRUE(model.document().items.isEmpty()) << key;
    }

    model.setTool(WhiteboardTool::text);
    // Adding a text under the text tool opens it for editing.
    model.addText({300, 300});
    const QUuid text = *model.editingTextID();
    model.updateText(text, QStringLiteral("Keep me"));
    // Lets the overlay appear and take focus before the key is sent.
    settleWindow(20);
    TextEditingOverlay* field = view->stage()->interactionView()->textEditingOverlay();
    ASSERT_NE(field, nullptr);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // Delete goes to whichever widget holds focus while the text is edited, and the text item must
    // survive.
    QTest::keyClick(focused, Qt::Key_Delete);
    EXPECT_TRUE(firstItem(text, model.document().items).has_value());
}

}  // namespace
}  // namespace rendivo

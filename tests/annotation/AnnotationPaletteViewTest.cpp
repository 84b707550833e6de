/*
 * Checks that the annotation palette mirrors a LiveAnnotationSession and drives it back: the row
 * of tool buttons, undo and clear, the overflow menu whose item symbols mark the session's current
 * colour, width, opacity and pointer style, and the interact button. Most tests use a fixture
 * whose session reads a hand-set clock and counts its change and interact callbacks. The palette
 * there is built only after the session has switched to source A and registered its change
 * callback. Assertions find controls by object name, tooltip and each menu action's "symbol"
 * property, so renaming any of these breaks the tests.
 */
#include "annotation/AnnotationPaletteView.h"
#include "annotation/LiveAnnotationSession.h"
#include "app/RendivoPalette.h"
#include "model/AnnotationPresets.h"
#include "recording_ui/HUDBarButton.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

namespace rendivo::test {
namespace {

// Fixed, distinct source ids; tests switch between them to check that Clear counts only the marks
// on the current source.
const QUuid kPaletteSourceA = QUuid::fromString(QStringLiteral("{7b4b5c1e-0000-4000-8000-00000000000a}"));
const QUuid kPaletteSourceB = QUuid::fromString(QStringLiteral("{7b4b5c1e-0000-4000-8000-00000000000b}"));

// A take's session on a hand-moved clock, on source A, keeping marks across
// source switches, under the palette.
class AnnotationPaletteFixture : public testing::Test {
protected:
    // Builds the session first, puts it on source A and hooks its change counter, then builds the
    // palette on top of it.
    AnnotationPaletteFixture() {
        AnnotationSessionSettings settings;
        // Marks drawn on A must survive a switch to B and back, which
        // MarksOnAnotherSourceLeaveClearDisabled relies on.
        settings.clearOnSourceSwitch = false;
        // The session reads time from the fixture's clock field, so tests move time by assigning
        // clock before each session call.
        settings.now = [this] { return clock; };
        session = std::make_unique<LiveAnnotationSession>(settings);
        session->switchSource(kPaletteSourceA);
        session->setOnChange([this] { ++changes; });
        // The interact callback only bumps a counter, which InteractRunsItsActionOnce reads.
        palette = std::make_unique<AnnotationPaletteView>(*session, [this] { ++interacts; });
    }

    // One pen stroke from (0.2, 0.5) to (0.8, 0.5): begun at `at`, continued at at+0.2, ended at
    // at+0.4 with the clock moved to match, so drawStroke(1.0) ends at 1.4.
    void drawStroke(double at) {
        clock = at;
        session->beginItem(AnnotationTool::pen, {0.2, 0.5}, at);
        session->continueItem(AnnotationTool::pen, {0.8, 0.5}, at + 0.2);
        clock = at + 0.4;
        session->endItem(clock);
    }

    // All tool buttons share one object name; tests rely on them coming back in row order, with
    // index 1 as Pen and 3 as Circle.
    QList<HUDBarButton*> toolButtons() const {
        return palette->findChildren<HUDBarButton*>(QStringLiteral("annotationToolButton"));
    }
    // The row buttons drawn highlighted, by their tooltips.
    QStringList highlightedTools() const {
        QStringList titles;
        for (HUDBarButton* button : toolButtons())
            if (button->isHighlighted())
                titles << button->toolTip();
        return titles;
    }
    HUDBarButton* button(const char* name) const {
        return palette->findChild<HUDBarButton*>(QString::fromLatin1(name));
    }
    // QWidgetAction entries are the section headings and are skipped, so only a real item is
    // returned; null when no item has that text.
    QAction* menuItem(const QString& text) const {
        for (QAction* action : palette->moreMenu()->actions())
            if (action->text() == text && !qobject_cast<QWidgetAction*>(action))
                return action;
        return nullptr;
    }
    QString symbolOf(const QString& text) const {
        QAction* action = menuItem(text);
        // A sentinel string makes a missing item fail the comparison instead of dereferencing
        // null.
        return action ? action->property("symbol").toString() : QStringLiteral("<missing>");
    }
    // The items of the menu whose symbol is a mark.
    QStringList markedItems() const {
        QStringList marked;
        for (QAction* action : palette->moreMenu()->actions()) {
            const QString symbol = action->property("symbol").toString();
            // Both symbols count as a mark; ChoosingItemsSetsTheSession shows the colour items use
            // the filled circle form.
            if (symbol == QLatin1String("checkmark") || symbol == QLatin1String("checkmark.circle.fill"))
                marked << action->text();
        }
        return marked;
    }

    double clock = 0;
    int changes = 0;
    int interacts = 0;
    std::unique_ptr<LiveAnnotationSession> session;
    std::unique_ptr<AnnotationPaletteView> palette;
};

// A fresh session starts with Pen held and Red, Regular, 100% and Laser marked; with nothing
// drawn, undo and clear are disabled, undo is drawn at 0.35 opacity, and the palette is sized to
// its own hint.
TEST_F(AnnotationPaletteFixture, RowInOrderWithTheTakesStartingMarks) {
    QStringList tooltips;
    for (HUDBarButton* b : toolButtons())
        tooltips << b->toolTip();
    EXPECT_EQ(tooltips, (QStringList{"Pointer", "Pen", "Arrow", "Circle", "Text"}));
    EXPECT_EQ(highlightedTools(), QStringList{"Pen"});
    EXPECT_FALSE(button("annotationUndo")->isEnabled());
    EXPECT_FALSE(button("annotationClear")->isEnabled());
    EXPECT_EQ(button("annotationUndo")->drawnOpacity(), 0.35);
    EXPECT_EQ(markedItems(), (QStringList{"Red", "Regular", "100%", "Laser"}));
    EXPECT_EQ(palette->size(), palette->sizeHint());
}

// Clear records a manual clear and disables itself. The first undo removes that clear, leaves no
// undo flash and re-enables Clear, and the second undo removes the stroke, leaving nothing to
// undo.
TEST_F(AnnotationPaletteFixture, AStrokeEnablesUndoAndClearWhichActOnTheSession) {
    drawStroke(1.0);
    EXPECT_TRUE(button("annotationUndo")->isEnabled());
    ASSERT_TRUE(button("annotationClear")->isEnabled());

    // Moves time past the stroke's end at 1.4 before clearing.
    clock = 2.0;
    QTest::mouseClick(button("annotationClear"), Qt::LeftButton);
    ASSERT_EQ(session->document().clears.size(), 1u);
    EXPECT_EQ(session->document().clears[0].reason, LiveAnnotationClear::Reason::manual);
    EXPECT_FALSE(button("annotationClear")->isEnabled());

    QTest::mouseClick(button("annotationUndo"), Qt::LeftButton);
    EXPECT_TRUE(session->document().clears.empty());
    EXPECT_FALSE(session->undoFlashUntil().has_value());
    EXPECT_TRUE(button("annotationClear")->isEnabled());
    QTest::mouseClick(button("annotationUndo"), Qt::LeftButton);
    EXPECT_TRUE(session->document().items.empty());
    EXPECT_FALSE(button("annotationUndo")->isEnabled());
}

// Clear follows only marks on the current source while undo follows the whole take: on B, the
// stroke drawn on A still enables undo but not clear.
TEST_F(AnnotationPaletteFixture, MarksOnAnotherSourceLeaveClearDisabled) {
    drawStroke(1.0);
    session->switchSource(kPaletteSourceB);
    EXPECT_FALSE(button("annotationClear")->isEnabled());
    EXPECT_TRUE(button("annotationUndo")->isEnabled());
    session->switchSource(kPaletteSourceA);
    EXPECT_TRUE(button("annotationClear")->isEnabled());
}

// Clicking the tool already held still sends exactly one change, so the palette does not skip
// setting an unchanged tool.
TEST_F(AnnotationPaletteFixture, ClickingTheHeldToolStillSetsIt) {
    // Reset so that only the click's notifications are counted.
    changes = 0;
    HUDBarButton* pen = toolButtons()[1];
    QTest::mouseClick(pen, Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(session->tool(), AnnotationTool::pen);
    // Row index 3 is the ellipse tool, titled Circle.
    QTest::mouseClick(toolButtons()[3], Qt::LeftButton);
    EXPECT_EQ(session->tool(), AnnotationTool::ellipse);
    EXPECT_EQ(highlightedTools(), QStringList{"Circle"});
}

// Tools set on the session directly move the row highlight; a tool that lives in the menu leaves
// no row button lit, its menu item keeps its own symbol, and the other marks stay as they were.
TEST_F(AnnotationPaletteFixture, ToolsSetElsewhereMoveTheHighlight) {
    session->setTool(AnnotationTool::text);
    EXPECT_EQ(highlightedTools(), QStringList{"Text"});
    for (AnnotationTool tool : AnnotationPresets::menuTools) {
        session->setTool(tool);
        EXPECT_TRUE(highlightedTools().isEmpty()) << AnnotationPresets::title(tool).toStdString();
        // A menu tool keeps its own symbol, never a mark.
        EXPECT_EQ(symbolOf("Highlighter"), "highlighter");
        EXPECT_EQ(symbolOf("Rectangle"), "rectangle");
        EXPECT_EQ(symbolOf("Eraser"), "eraser");
    }
    EXPECT_EQ(markedItems(), (QStringList{"Red", "Regular", "100%", "Laser"}));
}

// Headings are disabled QWidgetActions holding a QLabel and items are plain actions; both orders
// are pinned, with the More button's instant popup and tooltip.
TEST_F(AnnotationPaletteFixture, MenuSectionsAndItemsInOrder) {
    QStringList headings;
    QStringList items;
    for (QAction* action : palette->moreMenu()->actions()) {
        if (auto* heading = qobject_cast<QWidgetAction*>(action)) {
            auto* label = qobject_cast<QLabel*>(heading->defaultWidget());
            ASSERT_NE(label, nullptr);
            headings << label->text();
            EXPECT_FALSE(action->isEnabled()) << label->text().toStdString();
        } else {
            items << action->text();
        }
    }
    EXPECT_EQ(headings, (QStringList{"More tools", "Color", "Stroke width", "Opacity", "Pointer style"}));
    EXPECT_EQ(items, (QStringList{"Highlighter", "Rectangle", "Eraser", "Ink", "Red", "Orange", "Green", "Blue",
                                  "Purple", "Thin", "Regular", "Bold", "Heavy", "100%", "75%", "50%", "Dot", "Laser",
                                  "Spotlight"}));
    auto* more = palette->findChild<QToolButton*>(QStringLiteral("annotationMore"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(more->toolTip(), "Color, width, opacity, pointer style");
}

// Each case changes one value on a default session and expects exactly the matching presets. A
// colour 0.01 off Blue marks no colour, and 0.0041 marks no width while 0.012 marks Heavy. Opacity
// 0.755 still marks 75% while 0.77 marks none, so opacity matching tolerates 0.005 but not 0.02.
TEST_F(AnnotationPaletteFixture, MarksFollowTheSessionsValuesExactly) {
    struct Case {
        const char* name;
        std::function<void(LiveAnnotationSession&)> set;
        QStringList marked;
    };
    const Case cases[] = {
        {"preset colour", [](auto& s) { s.setColor({0.16, 0.47, 0.96}); }, {"Blue", "Regular", "100%", "Laser"}},
        {"colour of no preset", [](auto& s) { s.setColor({0.16, 0.47, 0.95}); }, {"Regular", "100%", "Laser"}},
        {"width of no preset", [](auto& s) { s.setLineWidth(0.0041); }, {"Red", "100%", "Laser"}},
        {"heavy width", [](auto& s) { s.setLineWidth(0.012); }, {"Red", "Heavy", "100%", "Laser"}},
        {"opacity near 75 %", [](auto& s) { s.setOpacity(0.755); }, {"Red", "Regular", "75%", "Laser"}},
        {"opacity of no preset", [](auto& s) { s.setOpacity(0.77); }, {"Red", "Regular", "Laser"}},
        {"pointer style", [](auto& s) { s.setPointerStyle(PointerStyle::dot); }, {"Red", "Regular", "100%", "Dot"}},
    };
    for (const Case& c : cases) {
        AnnotationSessionSettings settings;
        LiveAnnotationSession fresh(settings);
        // Declared after its session, so it is destroyed first at the end of each iteration; the
        // interact callback is left empty.
        AnnotationPaletteView view(fresh, {});
        c.set(fresh);
        QStringList marked;
        for (QAction* action : view.moreMenu()->actions()) {
            const QString symbol = action->property("symbol").toString();
            if (symbol == QLatin1String("checkmark") || symbol == QLatin1String("checkmark.circle.fill"))
                marked << action->text();
        }
        EXPECT_EQ(marked, c.marked) << c.name;
    }
}

// Triggering items sets the session and refreshes the symbols: the chosen colour shows a filled
// check circle and the others plain filled circles, while unchosen widths, opacities and pointer
// styles show their own symbols.
TEST_F(AnnotationPaletteFixture, ChoosingItemsSetsTheSession) {
    menuItem("Rectangle")->trigger();
    EXPECT_EQ(session->tool(), AnnotationTool::rectangle);
    menuItem("Purple")->trigger();
    // The Purple preset is (0.58, 0.33, 0.86), and Thin below is a line width of 0.0025.
    EXPECT_EQ(session->color(), (WhiteboardColor{0.58, 0.33, 0.86}));
    EXPECT_EQ(symbolOf("Purple"), "checkmark.circle.fill");
    EXPECT_EQ(symbolOf("Red"), "circle.fill");
    menuItem("Thin")->trigger();
    EXPECT_EQ(session->lineWidth(), 0.0025);
    EXPECT_EQ(symbolOf("Regular"), "lineweight");
    menuItem("50%")->trigger();
    EXPECT_EQ(session->opacity(), 0.5);
    EXPECT_EQ(symbolOf("100%"), "circle.lefthalf.filled");
    menuItem("Spotlight")->trigger();
    EXPECT_EQ(session->pointerStyle(), PointerStyle::spotlight);
    EXPECT_EQ(symbolOf("Laser"), "dot.circle");
}

// Each click on the interact button runs the palette's callback once; the tooltips carry the
// shortcuts shown.
TEST_F(AnnotationPaletteFixture, InteractRunsItsActionOnce) {
    auto* interact = palette->findChild<QAbstractButton*>(QStringLiteral("annotationInteract"));
    ASSERT_NE(interact, nullptr);
    EXPECT_EQ(interact->toolTip(), "Back to controlling the app (Super+Shift+A)");
    QTest::mouseClick(interact, Qt::LeftButton);
    EXPECT_EQ(interacts, 1);
    EXPECT_EQ(button("annotationUndo")->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_EQ(button("annotationClear")->toolTip(), "Clear annotations");
}

// All nine buttons accept Tab focus and carry an accessible name for assistive technology.
TEST_F(AnnotationPaletteFixture, EveryControlIsReachedByTabAndNamed) {
    const auto controls = palette->findChildren<QAbstractButton*>();
    EXPECT_EQ(controls.size(), 9);  // five tools, undo, clear, more, interact
    for (QAbstractButton* control : controls) {
        // Only the TabFocus bit is tested, so StrongFocus passes too.
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << control->objectName().toStdString();
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

// The palette, its buttons and its menu keep a dark appearance and dark accent and text colours
// under a light application palette.
TEST_F(AnnotationPaletteFixture, DarkAlsoUnderALightApplicationPalette) {
    const QPalette saved = QApplication::palette();
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, Qt::black);
    // Set globally; the block holds only EXPECTs, which never return early, so the restore below
    // always runs.
    QApplication::setPalette(light);
    {
        // A new view is needed because the fixture's palette was built under the old application
        // palette.
        AnnotationPaletteView view(*session, {});
        EXPECT_EQ(RendivoPalette::appearance(view.palette()), RendivoPalette::Appearance::dark);
        HUDBarButton* pen = view.findChildren<HUDBarButton*>(QStringLiteral("annotationToolButton"))[1];
        EXPECT_EQ(RendivoPalette::accent(pen), QColor::fromRgbF(0.435f, 0.812f, 0.757f));
        EXPECT_EQ(RendivoPalette::primaryText(pen), QColor::fromRgbF(0.949f, 0.941f, 0.922f));
        EXPECT_EQ(RendivoPalette::appearance(view.moreMenu()->palette()), RendivoPalette::Appearance::dark);
    }
    QApplication::setPalette(saved);
}

}  // namespace
}  // namespace rendivo::test

/*
 * Drives the overlay view with synthetic mouse and key events over a real LiveAnnotationSession
 * whose clock the fixture holds at 1. Each test checks what the session's document, pointer and
 * text editor end up as. The fixture shows a 400 × 200 canvas with the session in annotate mode
 * and the pen. The session's change callback re-syncs the view's text field, and the destructor
 * removes that callback before the canvas is destroyed. Cases cover coordinate normalisation,
 * drawing, leaving the canvas, undo chosen by physical key position, Escape, and the text tool's
 * editor.
 */
#include "annotation/AnnotationOverlayView.h"
#include "annotation/LiveAnnotationSession.h"
#include "platform/KeyPositionTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string_view>

using namespace rendivo;

namespace {

// A canvas 400 × 200 over a session in annotate mode with the pen.
class OverlayViewFixture : public testing::Test {
protected:
    OverlayViewFixture() {
        AnnotationSessionSettings settings;
        // The session reads the fixture's clock member through `this`, so every timestamp is 1
        // unless a test changes clock.
        settings.now = [this] { return clock; };
        session = std::make_unique<LiveAnnotationSession>(settings);
        session->setMode(AnnotationMode::annotate);
        canvas = std::make_unique<AnnotationOverlayView>(*session);
        canvas->resize(400, 200);
        // The overlay's controller re-syncs the text editor after each change.
        session->setOnChange([this] {
            if (canvas)
                canvas->syncTextField();
        });
        canvas->show();
        // Waits until the window is exposed; a failure is recorded but the test still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }
    ~OverlayViewFixture() override {
        // Clearing the callback first means a change during teardown cannot call into a view that
        // is being destroyed.
        session->setOnChange({});
        canvas.reset();
    }

    void press(QPoint at) { QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, at); }
    // A move that reports the left button held, which reaches the view as a drag; hover sends the
    // same move with no button.
    void drag(QPoint to) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void hover(QPoint to) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &event);
    }
    void release(QPoint at) { QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, at); }
    void leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(canvas.get(), &event);
    }
    // A key as the X server reports it: the key's position as its scan code.
    void key(QWidget* target, int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t scanCode,
             const QString& text = {}) {
        // The scan code goes in as the native scan code, with the native virtual key and native
        // modifiers left at 0.
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, 0, text);
        QApplication::sendEvent(target, &event);
    }
    void stroke() {
        press({40, 100});
        drag({200, 100});
        release({200, 100});
    }

    double clock = 1;
    std::unique_ptr<LiveAnnotationSession> session;
    std::unique_ptr<AnnotationOverlayView> canvas;
};

// Positions are divided by the width and height, then clamped to [0, 1]: (100, 50) gives 0.25,
// 0.25 and (500, 250) gives 1, 1. A 0 × 0 view maps any point to the centre, 0.5, 0.5.
TEST_F(OverlayViewFixture, PositionsAreFractionsOfTheCanvasClampedIntoIt) {
    const struct {
        QPointF position;
        NormalizedPoint point;
    } cases[] = {
        {{-30, -1}, {0, 0}}, {{500, 250}, {1, 1}}, {{100, 50}, {0.25, 0.25}}, {{400, 0}, {1, 0}}, {{-5, 300}, {0, 1}},
    };
    for (const auto& c : cases) {
        const NormalizedPoint p = canvas->normalizedPoint(c.position);
        EXPECT_DOUBLE_EQ(p.x, c.point.x) << c.position.x() << "," << c.position.y();
        EXPECT_DOUBLE_EQ(p.y, c.point.y) << c.position.x() << "," << c.position.y();
    }
    AnnotationOverlayView empty(*session);
    empty.resize(0, 0);
    const NormalizedPoint centre = empty.normalizedPoint({30, 40});
    EXPECT_DOUBLE_EQ(centre.x, 0.5);
    EXPECT_DOUBLE_EQ(centre.y, 0.5);
}

// On the 400 × 200 canvas, x 40 becomes 0.1 and the release at (200, 100) becomes (0.5, 0.5).
TEST_F(OverlayViewFixture, APressDragAndReleaseDrawsAMark) {
    press({40, 100});
    ASSERT_TRUE(session->inProgress());
    drag({200, 100});
    release({200, 100});
    ASSERT_EQ(session->document().items.size(), 1u);
    const LiveAnnotationItem& item = session->document().items.front();
    EXPECT_DOUBLE_EQ(item.points.front().x, 0.1);
    EXPECT_DOUBLE_EQ(item.points.back().x, 0.5);
    EXPECT_DOUBLE_EQ(item.points.back().y, 0.5);
}

// Leaving while the button is held commits the mark, ends the input's drag and hides the pointer.
// A later hover shows the pointer again, and leaving without a press only hides it.
TEST_F(OverlayViewFixture, LeavingWhileDrawingEndsTheMarkThenHidesThePointer) {
    press({40, 100});
    drag({200, 150});
    leave();
    EXPECT_FALSE(session->inProgress());
    EXPECT_EQ(session->document().items.size(), 1u);
    EXPECT_FALSE(session->pointer());
    EXPECT_FALSE(canvas->input().isDragging());

    hover({100, 100});
    ASSERT_TRUE(session->pointer());
    leave();
    EXPECT_FALSE(session->pointer());
    EXPECT_EQ(session->document().items.size(), 1u) << "leaving without drawing adds nothing";
}

struct UndoKeyCase {
    std::string_view name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t position;  // the key's place on an ANSI keyboard, as a macOS key code
    bool undoes;
};

class OverlayUndoKeyTest : public OverlayViewFixture, public testing::WithParamInterface<UndoKeyCase> {};

// The scan code is the X key code at the given physical position, so undo must follow the key's
// position rather than the Qt key. A key undo also sets no undo flash.
TEST_P(OverlayUndoKeyTest, UndoesByTheKeyAtTheZPositionWithCtrl) {
    const UndoKeyCase& c = GetParam();
    stroke();
    ASSERT_EQ(session->document().items.size(), 1u);
    const std::optional<std::uint32_t> scanCode = xkbKeyCodeForMacKeyCode(c.position);
    ASSERT_TRUE(scanCode);
    key(canvas.get(), c.qtKey, c.modifiers, *scanCode);
    EXPECT_EQ(session->document().items.empty(), c.undoes);
    EXPECT_FALSE(session->undoFlashUntil()) << "no confirmation for a key undo";
}

// Going by the case names, position 6 is where Z sits and 16 is where Y sits. Extra Shift or Alt
// with Ctrl still undoes, but Z without Ctrl does not.
const UndoKeyCase kUndoKeyCases[] = {
    {"CtrlZ", Qt::Key_Z, Qt::ControlModifier, 6, true},
    {"CtrlShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 6, true},
    {"CtrlAltZ", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, 6, true},
    // On a German layout the Y position types "z" and the Z position "y".
    {"GermanZAtTheYPosition", Qt::Key_Z, Qt::ControlModifier, 16, false},
    {"GermanYAtTheZPosition", Qt::Key_Y, Qt::ControlModifier, 6, true},
    {"ZWithoutCtrl", Qt::Key_Z, Qt::NoModifier, 6, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, OverlayUndoKeyTest, testing::ValuesIn(kUndoKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayViewFixture, EscapeDropsTheMarkInProgress) {
    press({40, 100});
    drag({200, 100});
    ASSERT_TRUE(session->inProgress());
    // Escape drops the mark in progress even with Shift held, and the release that follows adds
    // nothing.
    key(canvas.get(), Qt::Key_Escape, Qt::ShiftModifier, 9);
    EXPECT_FALSE(session->inProgress());
    release({200, 100});
    EXPECT_TRUE(session->document().items.empty());
}

TEST_F(OverlayViewFixture, TypedTextBecomesTheMarkAndReturnClosesTheEditor) {
    session->setTool(AnnotationTool::text);
    press({100, 50});
    QLineEdit* field = canvas->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Type, then press Return"));
    EXPECT_EQ(field->geometry().topLeft(), QPoint(100, 50));
    // Width max(0.3 · W, 160), height 1.5 × max(H × fontScale, 10).
    EXPECT_EQ(field->width(), 160);
    EXPECT_EQ(field->height(), 15);
    EXPECT_FALSE(field->accessibleName().isEmpty());
    // The mark is created on press and its text updates as each key is typed, so it already holds
    // "Hi" before Return.
    QTest::keyClicks(field, QStringLiteral("Hi"));
    ASSERT_EQ(session->document().items.size(), 1u);
    EXPECT_EQ(session->document().items.front().text, QStringLiteral("Hi"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(session->editingTextID());
    EXPECT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(session->document().items.size(), 1u);
    EXPECT_EQ(session->document().items.front().text, QStringLiteral("Hi"));
}

TEST_F(OverlayViewFixture, EscapeInTheEditorKeepsTheText) {
    session->setTool(AnnotationTool::text);
    press({100, 50});
    ASSERT_NE(canvas->textField(), nullptr);
    QTest::keyClicks(canvas->textField(), QStringLiteral("Keep"));
    QTest::keyClick(canvas->textField(), Qt::Key_Escape);
    EXPECT_FALSE(session->editingTextID());
    EXPECT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(session->document().items.size(), 1u);
    EXPECT_EQ(session->document().items.front().text, QStringLiteral("Keep"));
}

TEST_F(OverlayViewFixture, APressElsewhereCommitsTheTextBeingTyped) {
    session->setTool(AnnotationTool::text);
    press({100, 50});
    QTest::keyClicks(canvas->textField(), QStringLiteral("One"));
    const QUuid first = *session->editingTextID();
    // A press elsewhere with the text tool keeps "One" in the first mark and starts a second,
    // empty mark. The editor is cleared and moved to the new point.
    press({200, 150});
    ASSERT_TRUE(session->editingTextID());
    EXPECT_NE(*session->editingTextID(), first);
    ASSERT_EQ(session->document().items.size(), 2u);
    EXPECT_EQ(session->document().item(first)->text, QStringLiteral("One"));
    ASSERT_NE(canvas->textField(), nullptr);
    EXPECT_EQ(canvas->textField()->text(), QString());
    EXPECT_EQ(canvas->textField()->geometry().topLeft(), QPoint(200, 150));
}

TEST_F(OverlayViewFixture, TheEditorGoesWhenItsMarkDoes) {
    session->setTool(AnnotationTool::text);
    press({100, 50});
    ASSERT_NE(canvas->textField(), nullptr);
    // Undo removes the text mark while it is still being typed.
    session->undo();
    // Once the mark is undone, a sync finds nothing being edited and removes the field.
    canvas->syncTextField();
    EXPECT_EQ(canvas->textField(), nullptr);
}

}  // namespace

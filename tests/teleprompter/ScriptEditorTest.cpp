// The prompter's script editor on a plain text binding: its template
// buttons, where an inserted cue lands and what is written when.

#include "teleprompter/PrompterRules.h"
#include "teleprompter/ScriptEditor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace rendivo;

namespace {

// A binding over a string that counts the writes it receives.
struct BoundText {
    // What the editor reads and writes; tests set it directly to stand for a change made outside
    // the editor.
    QString text;
    // One per call of the binding's setter.
    int writes = 0;
    // Both functions capture `this`, so the BoundText must outlive any editor given the binding,
    // which each test's order of declaration ensures.
    ScriptEditor::Binding binding() {
        return {[this] { return text; },
                [this](const QString& t) {
                    text = t;
                    ++writes;
                }};
    }
};

// The cue button whose label is `cue`, or null when there is none.
QAbstractButton* buttonFor(const ScriptEditor& editor, const QString& cue) {
    for (QAbstractButton* button : editor.cueButtons())
        if (button->text() == cue)
            return button;
    return nullptr;
}

TEST(ScriptEditor, OffersOneButtonPerTemplateInOrder) {
    BoundText bound;
    ScriptEditor editor(bound.binding(), scriptCueTemplates());
    QStringList titles;
    for (QAbstractButton* button : editor.cueButtons())
        titles << button->text();
    EXPECT_EQ(titles, scriptCueTemplates());
}

// A selection from 2 to 7 is set, yet the click ignores the cursor and appends by insertCue's rule
// with a single write; the field then shows the bound text.
TEST(ScriptEditor, ATemplateLandsAtTheEndWhateverTheCursor) {
    BoundText bound{QStringLiteral("Intro and more")};
    ScriptEditor editor(bound.binding(), scriptCueTemplates());
    QTextCursor cursor = editor.editor()->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(7, QTextCursor::KeepAnchor);  // a selection in the middle
    editor.editor()->setTextCursor(cursor);

    buttonFor(editor, QStringLiteral("[CAMERA]"))->click();
    EXPECT_EQ(bound.text, QStringLiteral("Intro and more\n[CAMERA]\n"));
    EXPECT_EQ(bound.writes, 1);
    EXPECT_EQ(editor.editor()->toPlainText(), bound.text);

    buttonFor(editor, QStringLiteral("[PAUSE]"))->click();
    EXPECT_EQ(bound.text, QStringLiteral("Intro and more\n[CAMERA]\n[PAUSE]\n"));
    EXPECT_EQ(bound.writes, 2);
}

// No templates here. Each typed character writes the text once, and refresh() reloads the field
// from the getter without writing back.
TEST(ScriptEditor, EveryKeystrokeWritesOnceAndOutsideTextWritesNothing) {
    BoundText bound{QStringLiteral("One")};
    ScriptEditor editor(bound.binding(), {});
    EXPECT_EQ(editor.editor()->toPlainText(), QStringLiteral("One"));
    EXPECT_EQ(bound.writes, 0);  // showing the bound text writes nothing back

    editor.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.editor(), QStringLiteral("!?"));
    EXPECT_EQ(bound.text, QStringLiteral("One!?"));
    EXPECT_EQ(bound.writes, 2);

    bound.text = QStringLiteral("Two");
    editor.refresh();
    EXPECT_EQ(editor.editor()->toPlainText(), QStringLiteral("Two"));
    EXPECT_EQ(bound.writes, 2);
}

// Even with the editor squeezed to 100 high, the text field's parent keeps at least the minimum
// height, and the field is drawn without a frame.
TEST(ScriptEditor, TheFieldIsAtLeastItsMinimumHigh) {
    BoundText bound;
    ScriptEditor editor(bound.binding(), scriptCueTemplates());
    editor.resize(600, 100);
    editor.show();
    EXPECT_GE(editor.editor()->parentWidget()->height(), ScriptEditor::kMinimumFieldHeight);
    EXPECT_EQ(editor.editor()->frameShape(), QFrame::NoFrame);
}

// In a narrow inspector the template buttons take more lines instead of
// widening the editor and everything around it; none is cut or hidden.
TEST(ScriptEditor, TheTemplateButtonsWrapInANarrowContainer) {
    BoundText bound;
    QWidget container;
    // The layout puts the editor under the container, so it is deleted with the container.
    auto* layout = new QVBoxLayout(&container);
    auto* editor = new ScriptEditor(bound.binding(), scriptCueTemplates());
    layout->addWidget(editor);
    // Narrow enough that the buttons must wrap, as the line count below checks.
    constexpr int kNarrow = 260;
    container.resize(kNarrow, 200);
    container.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(container.width(), kNarrow);
    // The editor's minimum width does not push the container past 260.
    EXPECT_LE(container.minimumSizeHint().width(), kNarrow);
    const QRect inside = editor->rect();
    QList<int> lineTops;
    // Each button must be shown, lie inside the editor, be no narrower than its size hint and stay
    // clear of every earlier button; each distinct top counts as one line.
    for (int i = 0; i < editor->cueButtons().size(); ++i) {
        QAbstractButton* button = editor->cueButtons()[i];
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
        EXPECT_TRUE(inside.contains(button->geometry())) << button->text().toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(button->geometry().intersects(editor->cueButtons()[j]->geometry()))
                << button->text().toStdString() << " over " << editor->cueButtons()[j]->text().toStdString();
        if (!lineTops.contains(button->y()))
            lineTops.append(button->y());
    }
    EXPECT_GT(lineTops.size(), 1) << "the buttons wrapped";
    // The text below the buttons starts under their last line.
    int lowest = 0;
    for (QAbstractButton* button : editor->cueButtons())
        lowest = std::max(lowest, button->geometry().bottom());
    for (QLabel* label : editor->findChildren<QLabel*>())
        if (label->wordWrap()) {
            EXPECT_GT(label->y(), lowest);
        }

    // Wide enough, they stand on one line.
    container.resize(1400, 300);
    QCoreApplication::processEvents();
    for (QAbstractButton* button : editor->cueButtons())
        EXPECT_EQ(button->y(), editor->cueButtons().first()->y()) << button->text().toStdString();
}

}  // namespace

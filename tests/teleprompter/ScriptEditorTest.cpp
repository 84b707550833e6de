// The prompter's script editor on a plain text binding: its template
// buttons, where an inserted cue lands and what is written when.

#include "teleprompter/PrompterRules.h"
#include "teleprompter/ScriptEditor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTest>

using namespace rendivo;

namespace {

// A binding over a string that counts the writes it receives.
struct BoundText {
    QString text;
    int writes = 0;
    ScriptEditor::Binding binding() {
        return {[this] { return text; },
                [this](const QString& t) {
                    text = t;
                    ++writes;
                }};
    }
};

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

TEST(ScriptEditor, TheFieldIsAtLeastItsMinimumHigh) {
    BoundText bound;
    ScriptEditor editor(bound.binding(), scriptCueTemplates());
    editor.resize(600, 100);
    editor.show();
    EXPECT_GE(editor.editor()->parentWidget()->height(), ScriptEditor::kMinimumFieldHeight);
    EXPECT_EQ(editor.editor()->frameShape(), QFrame::NoFrame);
}

}  // namespace

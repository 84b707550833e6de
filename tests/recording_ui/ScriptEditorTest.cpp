// The script editor on a plain text binding: the cue menu and where an
// inserted cue lands.

#include "recording_ui/NewRecordingForm.h"
#include "recording_ui/ScriptEditor.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace rendivo;

namespace {

// A binding over a string that counts the writes it receives.
struct BoundText {
    // The getter hands back the string, and the setter stores it and counts the write, so tests
    // can tell when the editor writes back.
    QString text;
    int writes = 0;
    ScriptEditor::Binding binding() {
        // The lambdas capture `this`, so the BoundText must outlive the editor. In each test it is
        // declared before the editor and so is destroyed after it.
        return {[this] { return text; },
                [this](const QString& t) {
                    text = t;
                    ++writes;
                }};
    }
};

TEST(ScriptEditor, MenuOffersTheSevenCuesInOrder) {
    BoundText bound;
    // The seven cues come from NewRecordingForm's templates, and the menu keeps their order.
    ScriptEditor editor(bound.binding(), NewRecordingForm::scriptCueTemplates());
    QStringList items;
    for (QAction* action : editor.insertMenu()->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({"[CAMERA]", "[SHOW CHART]", "[WHITEBOARD]", "[CHAPTER: Name]", "[ZOOM]", "[PAUSE]",
                                  "[BACK TO CAMERA]"}));
}

struct InsertCase {
    const char* name;
    QString text;
    int selectionStart;
    int selectionEnd;
    QString expected;
    // The cursor ends just past the cue: the start plus 6, the length of "[ZOOM]". For example, 2
    // + 6 = 8 in the middle, and 6 + 6 = 12 over the selection 6 to 11, which the cue replaces.
    int cursorAfter;
};

const InsertCase kInsertCases[] = {
    {"AtTheStart", QStringLiteral("Hello"), 0, 0, QStringLiteral("[ZOOM]Hello"), 6},
    {"InTheMiddle", QStringLiteral("Hello"), 2, 2, QStringLiteral("He[ZOOM]llo"), 8},
    {"AtTheEnd", QStringLiteral("Hello"), 5, 5, QStringLiteral("Hello[ZOOM]"), 11},
    {"OverASelection", QStringLiteral("Hello world"), 6, 11, QStringLiteral("Hello [ZOOM]"), 12},
    {"IntoNothing", QString(), 0, 0, QStringLiteral("[ZOOM]"), 6},
};

class ScriptEditorInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(ScriptEditorInsert, PutsTheCueAtTheCursorThroughTheBinding) {
    const InsertCase& c = GetParam();
    BoundText bound{c.text};
    ScriptEditor editor(bound.binding(), NewRecordingForm::scriptCueTemplates());
    EXPECT_EQ(editor.editor()->toPlainText(), c.text);
    EXPECT_EQ(bound.writes, 0);  // showing the bound text writes nothing back

    QTextCursor cursor = editor.editor()->textCursor();
    cursor.setPosition(c.selectionStart);
    // Setting the anchor, then the position with KeepAnchor, selects from selectionStart to
    // selectionEnd; equal values give a plain cursor.
    cursor.setPosition(c.selectionEnd, QTextCursor::KeepAnchor);
    editor.editor()->setTextCursor(cursor);
    for (QAction* action : editor.insertMenu()->actions()) {
        if (action->text() == QStringLiteral("[ZOOM]"))
            action->trigger();
    }
    EXPECT_EQ(bound.text, c.expected);
    // At least one write is required; the exact number of writes per insertion is left open.
    EXPECT_GE(bound.writes, 1);
    EXPECT_EQ(editor.editor()->textCursor().position(), c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptEditorInsert, ::testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptEditor, RefreshShowsTheBoundTextWithoutWritingIt) {
    BoundText bound{QStringLiteral("One")};
    // No cue templates are given; this test needs none.
    ScriptEditor editor(bound.binding(), {});
    QTest::keyClicks(editor.editor(), QStringLiteral("!"));
    EXPECT_EQ(bound.text, QStringLiteral("One!"));
    const int writes = bound.writes;

    bound.text = QStringLiteral("Two");
    // refresh() reads "Two" back through the getter, and the unchanged count shows it wrote
    // nothing through the setter.
    editor.refresh();
    EXPECT_EQ(editor.editor()->toPlainText(), QStringLiteral("Two"));
    EXPECT_EQ(bound.writes, writes);
}

}  // namespace

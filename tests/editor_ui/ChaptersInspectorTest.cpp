/*
 * Tests the chapters inspector tab against the editor model that EditorFixture provides. Each test
 * builds a project in memory and opens it through showTab, then clicks, types into and deletes
 * rows, checking both the widgets and model->project(). Other views (TimelineView,
 * SuggestionBanners, SuggestionsInspector) are built on the same model, so edits made in the tab
 * can be seen reaching them, and edits made in the model can be seen reaching the tab. The helpers
 * at the top build chapters, retake markers and scripts with only the fields a test needs.
 */
#include "editor/EditorFixture.h"
#include "editor_ui/ChaptersInspector.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/SuggestionBanners.h"
#include "editor_ui/SuggestionsInspector.h"
#include "editor_ui/TimelineView.h"
#include "teleprompter/ScriptEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace rendivo::test {
namespace {

// Each call makes a fresh id, so two chapters with the same time and title still differ by id.
Chapter chapterAt(double time, const char* title) { return Chapter{QUuid::createUuid(), time, QString::fromUtf8(title)}; }

RetakeMarker markerAt(double time, RetakeMarker::Kind kind, RetakeMarker::Decision decision) {
    RetakeMarker marker;
    marker.kind = kind;
    marker.time = time;
    // The section starts five seconds before the marker, clamped at zero: a marker at 3 s gets 0,
    // and one at 30 s gets 25.
    marker.sectionStart = std::max(0.0, time - 5);
    marker.decision = decision;
    return marker;
}

// Only the text is set and every other field keeps its default, so a test can compare whole
// scripts and see that only the text changed.
TeleprompterScript scriptOf(const char* text) {
    TeleprompterScript script;
    script.text = QString::fromUtf8(text);
    return script;
}

// Keeps the inspector under test in `tab`, so the helpers can reach it.
class ChaptersInspectorTest : public EditorFixture {
protected:
    // The project is opened in the model before the inspector is built on *model, so the new tab
    // starts from the loaded project. Assigning `tab` destroys any earlier inspector, but only
    // after the new one exists.
    ChaptersInspector& showTab(const RecordingProject& project) {
        open(project);
        tab = std::make_unique<ChaptersInspector>(*model);
        tab->resize(330, 800);
        tab->show();
        return *tab;
    }

    // Reads the titles from the row fields in the order the rows are listed, so one comparison
    // checks both the titles and their order.
    QStringList rowTitles() const {
        QStringList titles;
        for (ChapterRow* row : tab->chapterRows())
            titles << row->titleField()->text();
        return titles;
    }

    // The cue button of the script editor with `text`.
    QAbstractButton* cueButton(const QString& text) const {
        // Returns nullptr when no cue button has exactly this text.
        for (QAbstractButton* button : tab->scriptEditor()->cueButtons())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    std::unique_ptr<ChaptersInspector> tab;
};

// With no chapters, the note is shown and the list is hidden. The first added chapter gets the
// default title "Chapter 1" and the playhead's time, shown in whole seconds (12.5 s reads 0:12).
TEST_F(ChaptersInspectorTest, AddingAChapterReplacesTheNoteWithItsRow) {
    ChaptersInspector& view = showTab(memoryProject(60));
    EXPECT_EQ(view.emptyNote()->text(),
              QStringLiteral("No chapters yet. Press Ctrl+Shift+7 while recording or add one at the playhead."));
    EXPECT_TRUE(view.emptyNote()->isVisible());
    EXPECT_FALSE(view.chapterList()->isVisible());
    EXPECT_EQ(view.addButton()->text(), QStringLiteral("Add chapter at playhead"));
    EXPECT_EQ(view.addButton()->property("systemImage").toString(), QStringLiteral("bookmark"));

    QCoro::waitFor(model->seek(12.5));
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    ASSERT_EQ(model->project().chapters.size(), 1U);
    EXPECT_FALSE(view.emptyNote()->isVisible());
    EXPECT_TRUE(view.chapterList()->isVisible());
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Chapter 1")});
    EXPECT_EQ(view.chapterRows()[0]->timeButton()->text(), QStringLiteral("0:12"));

    // A chapter added elsewhere takes its place by time; the earlier row stays.
    ChapterRow* first = view.chapterRows()[0];
    // The chapter is inserted at the front with time 3, ahead of the row at 12.5. The next check
    // sees it listed first, and that the existing row widget is kept rather than rebuilt.
    model->modifyProject([](RecordingProject& p) { p.chapters.insert(p.chapters.begin(), chapterAt(3, "Intro")); });
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("Intro"), QStringLiteral("Chapter 1")}));
    EXPECT_EQ(view.chapterRows()[1], first);

    // Deleting the rows brings the note back.
    view.chapterRows()[0]->deleteButton()->click();
    // After the first delete, the remaining row moves to index 0, so the same index is clicked
    // twice.
    view.chapterRows()[0]->deleteButton()->click();
    EXPECT_TRUE(model->project().chapters.empty());
    EXPECT_TRUE(view.emptyNote()->isVisible());
    // The note shows at once, but the row list is only checked after pending events run, because
    // the rows' removal may wait for the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.chapterRows().empty());
}

TEST_F(ChaptersInspectorTest, TypingRenamesAtEveryKeystrokeAndTheTimelineFollows) {
    const Chapter chapter = chapterAt(20, "Setup");
    RecordingProject project = memoryProject(60);
    project.chapters = {chapter};
    ChaptersInspector& view = showTab(project);
    TimelineView timeline(*model, 16, 10);
    timeline.resize(800, 140);
    timeline.show();
    // Falls back to text that no title in this test uses, so a missing chapter marker fails
    // differently from a marker with an empty title.
    const auto markerTooltip = [&] {
        for (const TimelineLayout::Marker& marker : timeline.layout().markers)
            if (marker.kind == TimelineLayout::Marker::Kind::chapter)
                return marker.tooltip;
        return QStringLiteral("(no chapter marker)");
    };
    EXPECT_EQ(markerTooltip(), QStringLiteral("Setup"));

    ChapterRow* row = view.chapterRow(chapter.id);
    ASSERT_TRUE(row);
    QLineEdit* field = row->titleField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Chapter title"));
    // The window is made active and the field focused, and the cursor is moved to the end without
    // selecting, so the typed " up" is added after "Setup".
    QApplication::setActiveWindow(&view);
    field->setFocus();
    field->end(false);
    QSignalSpy changes(model.get(), &EditorModel::projectChanged);
    QTest::keyClicks(field, QStringLiteral(" up"));
    // Three characters give three projectChanged signals: the title is stored at each keystroke,
    // not when editing ends.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(model->project().chapters[0].title, QStringLiteral("Setup up"));
    EXPECT_EQ(markerTooltip(), QStringLiteral("Setup up"));
    // The row and its focus survive the renames, so the person can keep typing in the same field.
    EXPECT_EQ(view.chapterRow(chapter.id), row);
    EXPECT_TRUE(field->hasFocus());

    // Return without a change renames to the same text: nothing is handled.
    changes.clear();
    // The save task handle is taken before Return, so the check below can tell whether another
    // save was scheduled.
    const RecordingProject before = model->project();
    const EditorModel::TaskHandle save = model->saveTask();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model->project(), before);
    EXPECT_EQ(model->saveTask(), save) << "no new save is scheduled";

    // Spaces are kept and an empty title is stored as such.
    field->setText(QStringLiteral("  Padded  "));
    EXPECT_EQ(model->project().chapters[0].title, QStringLiteral("  Padded  "));
    field->clear();
    EXPECT_EQ(model->project().chapters[0].title, QString());
    EXPECT_EQ(markerTooltip(), QString());

    QTest::mouseClick(row->timeButton(), Qt::LeftButton);
    // The seek reaches the player later, so the test waits for it before reading the last seek's
    // time.
    ASSERT_TRUE(eventually([&] { return !player->seeks().empty(); }));
    EXPECT_DOUBLE_EQ(player->seeks().back().time, 20);
}

// A person scans many chapters by their titles: a field not being edited
// shows a long title from its start (a line edit would show its end).
TEST_F(ChaptersInspectorTest, ALongTitleShowsItsStartWhileNotBeingEdited) {
    const Chapter chapter = chapterAt(20, "Quarterly onboarding walkthrough: reimbursements, approvals and the ledger, part 12");
    RecordingProject project = memoryProject(60);
    project.chapters = {chapter, chapterAt(40, "Setup")};
    ChaptersInspector& view = showTab(project);
    QLineEdit* field = view.chapterRow(chapter.id)->titleField();
    // This precondition makes sure the title is wider than the field; otherwise the cursor checks
    // below would prove nothing.
    ASSERT_GT(field->fontMetrics().horizontalAdvance(chapter.title), field->width()) << "the title overflows";
    // The window once active gives its first field the keys, at a moment a
    // busy machine chooses: the person is somewhere else in the inspector.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Focus moves to another control, so the title field is not being edited; cursor position 0
    // means its start is shown.
    view.addButton()->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 0);

    QApplication::setActiveWindow(&view);
    field->setFocus(Qt::MouseFocusReason);
    field->end(false);
    QTest::keyClicks(field, QStringLiteral(" and 13"));
    EXPECT_EQ(model->project().chapters[0].title, chapter.title + QStringLiteral(" and 13"));
    // While the field has focus, the cursor follows the typing to the end. Return keeps it there
    // because the field is still focused.
    EXPECT_EQ(field->cursorPosition(), field->text().size()) << "typing is as in any field";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->cursorPosition(), field->text().size());

    // Moving focus to the next title field ends the edit, and the first field goes back to showing
    // its start.
    view.chapterRow(project.chapters[1].id)->titleField()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 0) << "editing over, the start is shown again";
}

TEST_F(ChaptersInspectorTest, ScriptGroupCountsCuesAndAppendsChosenCues) {
    ChaptersInspector& withoutScript = showTab(memoryProject(60));
    // With no script and no retake markers, neither group exists at all; they are not merely
    // hidden.
    EXPECT_FALSE(withoutScript.scriptGroup());
    EXPECT_FALSE(withoutScript.retakesGroup());

    // In every case the cue lands at the end of the script on its own line, whatever the cursor
    // position: "Intro" with the cursor at 2 gains a newline and then "[ZOOM]\n", while
    // "[CAMERA]\n" already ends a line.
    struct Case {
        const char* text;
        int cursor;  // where the cursor is when the cue is chosen
        const char* before;
        const char* after;
        const char* afterCount;
    } cases[] = {
        {"Intro", 2, "0 cues", "Intro\n[ZOOM]\n", "1 cues"},
        {"", 0, "0 cues", "[ZOOM]\n", "1 cues"},
        {"[CAMERA]\n", 0, "1 cues", "[CAMERA]\n[ZOOM]\n", "2 cues"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingProject project = memoryProject(60);
        project.teleprompter = scriptOf(c.text);
        // The old inspector is destroyed before showTab opens the next project in the model.
        tab.reset();
        ChaptersInspector& view = showTab(project);
        ASSERT_TRUE(view.scriptGroup());
        EXPECT_FALSE(view.scriptGroup()->isExpanded());
        EXPECT_EQ(view.scriptGroup()->subtitleLabel()->text(), QString::fromUtf8(c.before));
        QStringList offered;
        for (QAbstractButton* button : view.scriptEditor()->cueButtons())
            offered << button->text();
        EXPECT_EQ(offered, (QStringList{"[CAMERA]", "[SHOW CHART]", "[WHITEBOARD]", "[CHAPTER: Name]", "[ZOOM]",
                                        "[PAUSE]", "[BACK TO CAMERA]"}));

        QPlainTextEdit* editor = view.scriptEditor()->editor();
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(c.cursor);
        editor->setTextCursor(cursor);
        cueButton(QStringLiteral("[ZOOM]"))->click();
        EXPECT_EQ(model->project().teleprompter->text, QString::fromUtf8(c.after));
        EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(c.after));
        EXPECT_EQ(view.scriptGroup()->subtitleLabel()->text(), QString::fromUtf8(c.afterCount));
    }

    // Typing replaces the script's text and nothing else of it.
    const TeleprompterScript settings = *model->project().teleprompter;
    QTest::keyClicks(tab->scriptEditor()->editor(), QStringLiteral("Go"));
    TeleprompterScript expected = settings;
    expected.text += QStringLiteral("Go");
    EXPECT_EQ(*model->project().teleprompter, expected);

    // Without a script the group goes.
    model->modifyProject([](RecordingProject& p) { p.teleprompter.reset(); });
    EXPECT_FALSE(tab->scriptGroup());
}

TEST_F(ChaptersInspectorTest, RetakeRowsReadTheirDecisionAndDeleteWithTheirSuggestion) {
    using K = RetakeMarker::Kind;
    using D = RetakeMarker::Decision;
    // The three markers have different decisions. The mistake's keepBoth still reads "Mistake"
    // below, because for a mistake the kind decides the status.
    const RetakeMarker mistake = markerAt(10, K::mistake, D::keepBoth);
    const RetakeMarker retake = markerAt(30, K::retake, D::pending);
    const RetakeMarker decided = markerAt(45, K::retake, D::keepOriginal);
    EditSuggestion suggestion;
    // The suggestion shares the retake's id and spans its section, 25 s to 30 s. This is how
    // deleting the retake row also removes the suggestion, its banner and its list row.
    suggestion.id = retake.id;
    suggestion.kind = EditSuggestion::Kind::retakeAvailable;
    suggestion.start = retake.sectionStart;
    suggestion.end = retake.time;
    suggestion.title = QStringLiteral("Retake");
    RecordingProject project = memoryProject(60);
    project.retakes = {mistake, retake, decided};
    project.suggestions = {suggestion};
    ChaptersInspector& view = showTab(project);
    SuggestionBanners banners(*model);
    SuggestionsInspector list(*model);
    banners.show();
    list.show();
    ASSERT_TRUE(banners.banner(EditSuggestion::Kind::retakeAvailable).row->isVisible());
    ASSERT_TRUE(list.row(retake.id));

    ASSERT_TRUE(view.retakesGroup());
    EXPECT_FALSE(view.retakesGroup()->isExpanded());
    // The retakes group has an empty subtitle, unlike the script group's cue count.
    EXPECT_TRUE(view.retakesGroup()->subtitleLabel()->text().isEmpty());
    std::vector<RetakeRow*> rows = view.retakeRows();
    ASSERT_EQ(rows.size(), 3U);
    QStringList statuses, times, symbols;
    for (RetakeRow* row : rows) {
        statuses << row->statusLabel()->text();
        times << row->timeButton()->text();
        symbols << row->iconLabel()->property("systemImage").toString();
    }
    EXPECT_EQ(statuses, (QStringList{"Mistake", "Undecided", "Keeping original"}));
    EXPECT_EQ(times, (QStringList{"0:10", "0:30", "0:45"}));
    EXPECT_EQ(symbols, (QStringList{"exclamationmark.triangle", "arrow.triangle.2.circlepath",
                                    "arrow.triangle.2.circlepath"}));

    // A decision taken in the suggestion list shows here.
    model->applySuggestion(retake.id);
    EXPECT_EQ(view.retakeRows()[1]->statusLabel()->text(), QStringLiteral("Using new take"));
    model->revertSuggestion(model->project().suggestions[0]);
    EXPECT_EQ(view.retakeRows()[1]->statusLabel()->text(), QStringLiteral("Undecided"));

    view.retakeRows()[1]->deleteButton()->click();
    EXPECT_EQ(model->project().retakes, (std::vector<RetakeMarker>{mistake, decided}));
    EXPECT_TRUE(model->project().suggestions.empty());
    EXPECT_FALSE(banners.banner(EditSuggestion::Kind::retakeAvailable).row->isVisible());
    EXPECT_FALSE(list.row(retake.id));
    QCoreApplication::processEvents();
    // Only after pending events run does the deleted row leave the list.
    EXPECT_EQ(view.retakeRows().size(), 2U);

    // Without markers the group goes.
    view.retakeRows()[0]->deleteButton()->click();
    view.retakeRows()[0]->deleteButton()->click();
    EXPECT_FALSE(view.retakesGroup());
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace rendivo::test

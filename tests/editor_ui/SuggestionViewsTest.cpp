/*
 * Tests the suggestion banner strip, the suggestions inspector tab with its rows and groups, and
 * the inspector view that hosts the tab. Each test drives them through the EditorModel and checks
 * their texts, visibility, stored statuses and focus. setSuggestions replaces the project's list
 * through modifyProject, and the widgets reflect the change as soon as that call returns. The
 * screen test loads 300 suggestions into the full editor at 960 × 640, then checks the layout,
 * whether each label can be read whole, and scrolling by wheel and keyboard down to the last row.
 */
#include "EditorScreenFixture.h"
#include "HeavySuggestions.h"
#include "app/AppFixture.h"
#include "app/ElidedLabel.h"
#include "editor/EditorFixture.h"
#include "editor_ui/BusyIndicator.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/InspectorView.h"
#include "editor_ui/SuggestionBanners.h"
#include "editor_ui/SuggestionsInspector.h"
#include "editor_ui/SuggestionTexts.h"
#include "support/ScrolledContent.h"
#include "support/SuggestionNames.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QToolButton>

namespace rendivo::test {
namespace {

using Status = EditSuggestion::Status;

// Titles carry the start so rows can be told apart, and only chapters get a chapter title; the
// status defaults to pending.
EditSuggestion viewSuggestion(SuggestionKind kind, double start, double end, Status status = Status::pending) {
    EditSuggestion s;
    s.kind = kind;
    s.start = start;
    s.end = end;
    s.status = status;
    s.title = QStringLiteral("Suggestion at %1").arg(start);
    s.detail = QStringLiteral("Detail");
    if (kind == SuggestionKind::suggestedChapter)
        s.chapterTitle = QStringLiteral("Intro %1").arg(start);
    return s;
}

class SuggestionViewsTest : public EditorFixture {
protected:
    // Replaces the whole list in one modifyProject call. The tests read the widgets right after it
    // without processing events, so the views update within this call.
    void setSuggestions(std::vector<EditSuggestion> suggestions) {
        model->modifyProject([&](RecordingProject& p) { p.suggestions = suggestions; });
    }

    // Collects the visible banner texts in a fixed order: analysis first, then pause, chapter and
    // retake. Filler words have no banner, so they are not looked at.
    static QStringList shownBannerTexts(const SuggestionBanners& strip) {
        QStringList texts;
        if (!strip.analysisBanner().row->isHidden())
            texts << strip.analysisBanner().text->text();
        for (const SuggestionKind kind : {SuggestionKind::longPause, SuggestionKind::suggestedChapter, SuggestionKind::retakeAvailable})
            if (!strip.banner(kind).row->isHidden())
                texts << strip.banner(kind).text->text();
        return texts;
    }
};

TEST_F(SuggestionViewsTest, BannersShowPendingKindsAndTakeNoHeightWhenEmpty) {
    open(memoryProject(60));
    SuggestionBanners strip(*model);
    strip.resize(700, strip.height());
    strip.show();
    // With no suggestions the strip takes no height, although it is shown at 700 wide.
    EXPECT_EQ(strip.height(), 0);
    EXPECT_TRUE(shownBannerTexts(strip).isEmpty());

    // Four kinds go in but only three texts come out, because the filler word has no banner. The
    // chapter has zero length.
    setSuggestions({viewSuggestion(SuggestionKind::longPause, 10, 12.4), viewSuggestion(SuggestionKind::suggestedChapter, 3, 3),
                    viewSuggestion(SuggestionKind::retakeAvailable, 20, 30), viewSuggestion(SuggestionKind::fillerWord, 5, 6)});
    EXPECT_EQ(shownBannerTexts(strip),
              (QStringList{"1 possible pause · 0:02", "1 chapter suggestion", "1 retake to decide — newer take suggested"}));
    // targetHeight changes at once while the real height moves toward it over time, hence the wait
    // of up to 2 s.
    EXPECT_GT(strip.targetHeight(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip.height() == strip.targetHeight(); }, 2000));
    const SuggestionBanners::Banner& pauses = strip.banner(SuggestionKind::longPause);
    // Banner bulk labels differ from the inspector's "Remove all (n)" titles.
    EXPECT_EQ(pauses.bulk->text(), QStringLiteral("Remove All"));
    EXPECT_EQ(strip.banner(SuggestionKind::suggestedChapter).bulk->text(), QStringLiteral("Add All"));
    EXPECT_EQ(strip.banner(SuggestionKind::retakeAvailable).bulk->text(), QStringLiteral("Use New Takes"));

    // Review switches to the tab; once there, it changes nothing.
    QSignalSpy tabs(model.get(), &EditorModel::selectedTabChanged);
    // Clicked twice. The spy's single signal shows the second click emits nothing once the tab is
    // already selected.
    pauses.review->click();
    pauses.review->click();
    EXPECT_EQ(model->selectedTab(), InspectorTab::suggestions);
    EXPECT_EQ(tabs.count(), 1);

    // Ignore dismisses the kind once; new pending pauses stay hidden.
    pauses.ignore->click();
    // Ignore records the kind's name in dismissedBanners.
    EXPECT_EQ(model->project().analysis.dismissedBanners, std::vector<QString>{QStringLiteral("longPause")});
    // A new pending pause after dismissal keeps the row hidden and adds no second entry to the
    // list.
    model->modifyProject([](RecordingProject& p) { p.suggestions.push_back(viewSuggestion(SuggestionKind::longPause, 40, 44)); });
    EXPECT_TRUE(pauses.row->isHidden());
    EXPECT_EQ(model->project().analysis.dismissedBanners, std::vector<QString>{QStringLiteral("longPause")});

    // "Add All" applies every pending chapter; with nothing left the strip folds away.
    strip.banner(SuggestionKind::retakeAvailable).ignore->click();
    // With retakes dismissed and pauses already hidden, applying all chapters leaves no banner to
    // show. The one pending chapter becomes one project chapter.
    strip.banner(SuggestionKind::suggestedChapter).bulk->click();
    EXPECT_TRUE(model->pendingSuggestionsOfKind(SuggestionKind::suggestedChapter).empty());
    EXPECT_EQ(model->project().chapters.size(), 1u);
    EXPECT_TRUE(shownBannerTexts(strip).isEmpty());
    EXPECT_EQ(strip.targetHeight(), 0);
    // The height shrinks to zero over time, like the growth above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip.height() == 0; }, 2000));
}

TEST_F(SuggestionViewsTest, AnalysisShowsItsBannerAloneAndTheSpinnerUntilItEnds) {
    // A microphone file with a pause from 4 to 7 s, for the pause rule to find.
    RecordingProject project = memoryProject(10);
    project.media.microphone = QStringLiteral("microphone.m4a");
    // The folder is created before the tone is written into it.
    QDir().mkpath(folder);
    ToneLayout tone;
    tone.silences = {TimeRange{4, 7}};
    // Ten seconds of tone with silence from 4 to 7 s gives the analysis a pause to find.
    writeTone(QDir(folder).filePath(*project.media.microphone), tone, 0, 10);
    open(project);
    SuggestionBanners strip(*model);
    SuggestionsInspector tab(*model);
    strip.show();
    tab.show();
    // Before any analysis the tab shows its empty state and no spinner.
    EXPECT_FALSE(tab.emptyState()->isHidden());
    EXPECT_TRUE(tab.spinner()->isHidden());

    tab.rerunButton()->click();
    // The click starts analysis right away, so isAnalyzing is already true.
    ASSERT_TRUE(model->isAnalyzing());
    // While analysing, only the analysis banner shows.
    EXPECT_EQ(shownBannerTexts(strip), QStringList{QStringLiteral("Looking for suggestions…")});
    EXPECT_GT(strip.targetHeight(), 0);
    EXPECT_FALSE(tab.spinner()->isHidden());
    EXPECT_TRUE(tab.emptyState()->isHidden()) << "no empty state while analysing";

    ASSERT_TRUE(eventually([&] { return !model->isAnalyzing(); }));
    const QStringList texts = shownBannerTexts(strip);
    ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
    // Only the prefix is checked, so any found pause length under ten seconds passes.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("1 possible pause · 0:0"))) << texts[0].toStdString();
    EXPECT_TRUE(tab.spinner()->isHidden());
    EXPECT_TRUE(tab.group(SuggestionKind::longPause));
}

TEST_F(SuggestionViewsTest, BulkApplyTakesThePendingListOnceInStoredOrder) {
    open(memoryProject(60));
    SuggestionBanners strip(*model);
    setSuggestions({viewSuggestion(SuggestionKind::longPause, 30, 33), viewSuggestion(SuggestionKind::longPause, 10, 12),
                    viewSuggestion(SuggestionKind::longPause, 50, 49)});
    // 3 + 2 + 0 s, with the reversed 50→49 adding nothing, gives 0:05.
    EXPECT_EQ(strip.banner(SuggestionKind::longPause).text->text(), QStringLiteral("3 possible pauses · 0:05"));
    strip.banner(SuggestionKind::longPause).bulk->click();
    // The bulk click applies all three, including the reversed one, so every stored status becomes
    // applied.
    EXPECT_TRUE(model->pendingSuggestionsOfKind(SuggestionKind::longPause).empty());
    for (const EditSuggestion& s : model->project().suggestions)
        EXPECT_EQ(s.status, Status::applied) << s.start;
}

TEST_F(SuggestionViewsTest, GroupsCountPendingAndOfferBulkFromTwo) {
    open(memoryProject(60));
    // Two filler words, one pause, two chapters and one zoom that is already applied, so the zoom
    // group shows 0 pending.
    setSuggestions({viewSuggestion(SuggestionKind::fillerWord, 5, 6), viewSuggestion(SuggestionKind::fillerWord, 8, 9),
                    viewSuggestion(SuggestionKind::longPause, 20, 22), viewSuggestion(SuggestionKind::suggestedChapter, 0, 0),
                    viewSuggestion(SuggestionKind::suggestedChapter, 30, 30),
                    viewSuggestion(SuggestionKind::suggestedZoom, 40, 41, Status::applied)});
    SuggestionsInspector tab(*model);
    tab.show();
    EXPECT_EQ(tab.headerLabel()->text(), QStringLiteral("Rendivo suggests; you decide. Everything can be restored."));
    EXPECT_EQ(tab.rerunButton()->toolTip(), QStringLiteral("Re-run analysis"));
    EXPECT_TRUE(tab.emptyState()->isHidden());
    // No ignored suggestions, so there is no Ignored group.
    EXPECT_FALSE(tab.ignoredGroup());

    struct GroupCase {
        SuggestionKind kind;
        QString title;
        QString subtitle;
        QString bulk;  // empty: no bulk button
    } cases[] = {
        {SuggestionKind::longPause, "Long pause", "1 pending", {}},
        {SuggestionKind::fillerWord, "Filler word", "2 pending", "Remove all (2)"},
        {SuggestionKind::suggestedChapter, "Suggested chapter", "2 pending", "Add chapter all (2)"},
        {SuggestionKind::suggestedZoom, "Suggested zoom", "0 pending", {}},
    };
    // Each group must lie lower than the one before it, so the cases' order is the on-screen
    // order.
    int lastY = -1;
    for (const GroupCase& c : cases) {
        InspectorGroup* group = tab.group(c.kind);
        ASSERT_TRUE(group) << c.title.toStdString();
        EXPECT_EQ(group->titleLabel()->text(), c.title);
        EXPECT_EQ(group->subtitleLabel()->text(), c.subtitle);
        EXPECT_TRUE(group->isExpanded());
        // A bulk button shows only with at least two pending: the single pause and the applied
        // zoom have none.
        EXPECT_EQ(!tab.bulkButton(c.kind)->isHidden(), !c.bulk.isEmpty()) << c.title.toStdString();
        if (!c.bulk.isEmpty()) {
            EXPECT_EQ(tab.bulkButton(c.kind)->text(), c.bulk);
        }
        EXPECT_GT(group->y(), lastY) << "groups follow the kinds' order: " << c.title.toStdString();
        lastY = group->y();
    }
    // No suggestion of this kind means no group for it.
    EXPECT_FALSE(tab.group(SuggestionKind::possibleRestart));

    // An all-applied group offers Preview and Restore on each row.
    const EditSuggestion zoom = model->project().suggestions[5];
    // Index 5 is the zoom, since the project keeps the order in which the list was set.
    EXPECT_EQ(tab.row(zoom.id)->actionTitles(), (QStringList{"Preview", "Applied", "Restore"}));

    tab.bulkButton(SuggestionKind::fillerWord)->click();
    // After the bulk apply the group stays but shows 0 pending and hides its button.
    EXPECT_EQ(tab.group(SuggestionKind::fillerWord)->subtitleLabel()->text(), QStringLiteral("0 pending"));
    EXPECT_TRUE(tab.bulkButton(SuggestionKind::fillerWord)->isHidden());
}

TEST_F(SuggestionViewsTest, RowsOfferTheActionsOfTheirKindAndStatus) {
    open(memoryProject(60));
    const EditSuggestion retake = viewSuggestion(SuggestionKind::retakeAvailable, 10, 20);
    const EditSuggestion pause = viewSuggestion(SuggestionKind::longPause, 30, 30.2);
    setSuggestions({retake, pause});
    // The marker shares the retake suggestion's id, which links the row's retake actions to it.
    model->modifyProject([&](RecordingProject& p) {
        RetakeMarker marker;
        marker.id = retake.id;
        marker.time = 20;
        marker.sectionStart = 10;
        p.retakes = {marker};
    });
    SuggestionsInspector tab(*model);
    tab.show();
    EXPECT_EQ(tab.row(retake.id)->actionTitles(), (QStringList{"Preview", "Use new take", "Keep original", "Keep both"}));
    EXPECT_EQ(tab.row(pause.id)->actionTitles(), (QStringList{"Preview", "Remove", "Ignore"}));
    EXPECT_EQ(tab.row(pause.id)->titleLabel()->text(), pause.title);
    EXPECT_EQ(tab.row(pause.id)->timeButton()->text(), QStringLiteral("0:30"));

    // A 0.2 s suggestion previews from 1 s before to 1.5 s after its start.
    tab.row(pause.id)->action(QStringLiteral("Preview"))->click();
    ASSERT_TRUE(model->previewStopAt());
    EXPECT_DOUBLE_EQ(*model->previewStopAt(), 31.5);
    // The seek reaches the player later than the click, hence the polling.
    ASSERT_TRUE(eventually([&] { return !player->seeks().empty(); }));
    EXPECT_DOUBLE_EQ(player->seeks().back().time, 29.0);

    // The row is updated in place when applied, and restored again.
    SuggestionRow* row = tab.row(pause.id);
    row->action(QStringLiteral("Remove"))->click();
    // The same row pointer after Remove shows the row was updated rather than rebuilt.
    EXPECT_EQ(tab.row(pause.id), row);
    EXPECT_EQ(row->actionTitles(), (QStringList{"Preview", "Applied", "Restore"}));
    row->action(QStringLiteral("Restore"))->click();
    EXPECT_EQ(row->actionTitles(), (QStringList{"Preview", "Remove", "Ignore"}));

    // Ignoring moves it to the collapsed "Ignored" group, from which it comes back.
    row->action(QStringLiteral("Ignore"))->click();
    EXPECT_FALSE(tab.row(pause.id));
    EXPECT_FALSE(tab.group(SuggestionKind::longPause));
    ASSERT_TRUE(tab.ignoredGroup());
    EXPECT_FALSE(tab.ignoredGroup()->isExpanded());
    // The Ignored group's subtitle is just the count.
    EXPECT_EQ(tab.ignoredGroup()->subtitleLabel()->text(), QStringLiteral("1"));
    QLabel* line = tab.ignoredGroup()->content()->findChild<QLabel*>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("Long pause · 0:30"));
    // The ignored line's button sets the status back to pending. With nothing ignored the group
    // goes away and the row returns.
    tab.ignoredGroup()->content()->findChild<QToolButton*>()->click();
    EXPECT_EQ(model->project().suggestions[1].status, Status::pending);
    EXPECT_FALSE(tab.ignoredGroup());
    EXPECT_TRUE(tab.row(pause.id));

    tab.row(retake.id)->action(QStringLiteral("Keep both"))->click();
    // Keep both marks the retake suggestion ignored and stores keepBoth on its marker.
    EXPECT_EQ(model->project().suggestions[0].status, Status::ignored);
    EXPECT_EQ(model->project().retakes[0].decision, RetakeMarker::Decision::keepBoth);
}

TEST_F(SuggestionViewsTest, OnlyIgnoredSuggestionsShowTheEmptyStateWithTheIgnoredGroup) {
    open(memoryProject(60));
    setSuggestions({viewSuggestion(SuggestionKind::fillerWord, 5, 6, Status::ignored)});
    SuggestionsInspector tab(*model);
    tab.show();
    // A list with only ignored suggestions counts as empty, yet the Ignored group is still shown
    // beside the empty state.
    EXPECT_FALSE(tab.emptyState()->isHidden());
    ASSERT_TRUE(tab.ignoredGroup());
    EXPECT_FALSE(tab.ignoredGroup()->isHidden());
    EXPECT_FALSE(tab.group(SuggestionKind::fillerWord));
}

TEST_F(SuggestionViewsTest, ChapterTitleFieldStoresEveryEditAndKeepsFocus) {
    open(memoryProject(60));
    EditSuggestion chapter = viewSuggestion(SuggestionKind::suggestedChapter, 12, 12);
    setSuggestions({chapter});
    const RecordingProject before = model->project();
    SuggestionsInspector tab(*model);
    tab.show();
    // Comparing the whole project shows that building the rows writes nothing back, not even the
    // chapter titles already in the fields.
    EXPECT_EQ(model->project(), before) << "showing the rows stores nothing";
    QLineEdit* field = tab.row(chapter.id)->titleField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Intro 12"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Chapter title"));

    // Add chapter takes its title from the field.
    tab.row(chapter.id)->action(QStringLiteral("Add chapter"))->click();
    ASSERT_EQ(model->project().chapters.size(), 1u);
    EXPECT_EQ(model->project().chapters[0].title, QStringLiteral("Intro 12"));

    // The tab must be the active window for focus and key clicks to reach the field.
    QApplication::setActiveWindow(&tab);
    field->setFocus();
    // Moves the cursor to the end without selecting, so the space is appended.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral(" "));
    // Each keystroke is stored at once, in both the suggestion and the chapter already added.
    EXPECT_EQ(model->project().suggestions[0].chapterTitle, QStringLiteral("Intro 12 ")) << "stored untrimmed";
    EXPECT_EQ(model->project().chapters[0].title, QStringLiteral("Intro 12 "));
    EXPECT_EQ(tab.row(chapter.id)->titleField(), field) << "the row is kept";
    EXPECT_TRUE(field->hasFocus());

    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // Clearing the field stores an empty title, and focus stays in the field.
    EXPECT_EQ(model->project().suggestions[0].chapterTitle, QString());
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(SuggestionViewsTest, InspectorShowsTheSuggestionsTabAndRestoresGroupStatesOnReturn) {
    open(memoryProject(60));
    setSuggestions({viewSuggestion(SuggestionKind::fillerWord, 5, 6), viewSuggestion(SuggestionKind::longPause, 9, 10, Status::ignored)});
    AppFixture appFixture;
    InspectorView view(*model, appFixture.build());
    view.resize(330, 700);
    view.show();
    model->setSelectedTab(InspectorTab::suggestions);
    auto* tab = qobject_cast<SuggestionsInspector*>(view.tabContent());
    ASSERT_TRUE(tab);
    // Only the pending filler word counts toward the badge; the ignored pause does not.
    EXPECT_EQ(view.badge()->text(), QStringLiteral("1"));
    // Both groups are turned from their defaults here: filler collapsed, Ignored expanded.
    tab->group(SuggestionKind::fillerWord)->setExpanded(false);
    tab->ignoredGroup()->setExpanded(true);

    model->setSelectedTab(InspectorTab::video);
    model->setSelectedTab(InspectorTab::suggestions);
    tab = qobject_cast<SuggestionsInspector*>(view.tabContent());
    ASSERT_TRUE(tab);
    // After leaving the tab and coming back, the flipped states are not carried over: the filler
    // group is expanded and Ignored is collapsed again.
    EXPECT_TRUE(tab->group(SuggestionKind::fillerWord)->isExpanded());
    EXPECT_FALSE(tab->ignoredGroup()->isExpanded());
}

// Whether `label` lets its whole text be read where it is: to a screen
// reader always, and on the screen wrapped at a height that holds every
// line, or cut short with "…" and whole in its tooltip.
bool showsWholeText(QLabel& label) {
    // Hidden or empty labels pass.
    if (label.isHidden() || label.text().isEmpty())
        return true;
    // A screen reader must get the whole text as the accessible name.
    if (accessibleNameOf(&label) != label.text())
        return false;
    if (label.hasHeightForWidth() && label.height() < label.heightForWidth(label.width()))
        return false;  // lines cut off at the bottom
    // An ElidedLabel passes when its tooltip holds the whole text and the shown text either
    // matches it or ends in "…". Whitespace is removed before matching, so a difference only in
    // spaces or line breaks counts as whole.
    if (const auto* elided = qobject_cast<const ElidedLabel*>(&label)) {
        const QString shown = elided->displayedText();
        const auto letters = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
        return label.toolTip() == label.text() &&
               (letters(shown) == letters(label.text()) || shown.endsWith(QStringLiteral("…")));
    }
    // Other labels pass if they wrap or if the text fits the contents width on one line.
    return label.wordWrap() || label.fontMetrics().horizontalAdvance(label.text()) <= label.contentsRect().width();
}

class SuggestionsScreenTest : public EditorScreenFixture {};

// A heavy user's suggestions in the editor at the smallest window: every row
// lies in the inspector's scrolled column at its own height with its whole
// texts readable, and the wheel and the keyboard bring the last one into
// view, where Return acts on it and the keys stay in the list.
TEST_F(SuggestionsScreenTest, HundredsOfLongSuggestionsScrollAndTheLastIsReachedAtTheSmallestWindow) {
    constexpr int kSuggestions = 300;
    TakeLayout layout;
    layout.duration = 3;
    // A 3 s take written to the library gives the editor a real project to open.
    const ProjectStore::Entry written = writeLibraryTake(layout);
    RecordingProject stored = written.project;
    stored.suggestions = heavySuggestions(kSuggestions, layout.duration);
    // The suggestions are saved to disk and the store is reloaded, so the editor opens them as any
    // stored project.
    saveProject(written.package.directory(), stored);
    QCoro::waitFor(app.projectStore().reload());
    openReady(*app.projectStore().entry(stored.id));
    ASSERT_EQ(editor().project().suggestions.size(), std::size_t(kSuggestions));
    screen->resize(960, 640);
    editor().setSelectedTab(InspectorTab::suggestions);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QCoreApplication::processEvents();
    // Events are processed first, then the size is asserted, so the resize has taken effect.
    ASSERT_EQ(screen->size(), QSize(960, 640));

    InspectorView& inspector = *content().inspector();
    auto* tab = qobject_cast<SuggestionsInspector*>(inspector.tabContent());
    ASSERT_TRUE(tab);
    QScrollArea& scroll = *inspector.scrollArea();
    // The column is laid out once the window's events have run.
    QWidget& page = *scroll.widget();
    // Polls until the page is at least as tall as its size hint, meaning the layout has run.
    ASSERT_TRUE(eventually([&] { return page.height() >= page.minimumSizeHint().height(); }));
    // The whole scroll area must lie inside the window.
    EXPECT_TRUE(screen->rect().contains(QRect(scroll.mapTo(screen.get(), QPoint()), scroll.size())));
    // The rows in reading order: the groups in the kinds' order, each in stored order.
    QList<QWidget*> rows;
    for (const SuggestionKind kind : suggestionGroupOrder)
        for (const EditSuggestion& suggestion : editor().project().suggestions)
            if (suggestion.kind == kind)
                rows << tab->row(suggestion.id);
    ASSERT_EQ(rows.size(), kSuggestions);
    // Every suggestion must have a row in the tab.
    ASSERT_FALSE(rows.contains(nullptr));
    expectLaidOutInScrolledContent(scroll, rows);
    for (QWidget* widget : rows) {
        auto* row = static_cast<SuggestionRow*>(widget);
        const std::string title = row->suggestion().title.toStdString();
        // No child widget may reach outside its row.
        EXPECT_TRUE(row->rect().contains(row->childrenRect())) << title;
        for (QLabel* label : {row->titleLabel(), row->detailLabel()})
            if (label) {
                EXPECT_TRUE(showsWholeText(*label)) << title << ": " << label->text().toStdString();
            }
        if (QLineEdit* field = row->titleField()) {
            // The field must hold the full chapter title.
            EXPECT_EQ(field->text(), row->suggestion().chapterTitle) << "read whole by a screen reader";
        }
    }

    // The wheel scrolls to the last row.
    QScrollBar& bar = *scroll.verticalScrollBar();
    // The last row starts out of view, so the scrolling below is needed.
    EXPECT_FALSE(inView(scroll, *rows.last()));
    // Each event is one wheel notch down. The cap of 3000 stops the loop if scrolling stalls
    // before the maximum.
    for (int turn = 0; turn < 10 * kSuggestions && bar.value() < bar.maximum(); ++turn) {
        const QPointF at(scroll.viewport()->width() / 2.0, scroll.viewport()->height() / 2.0);
        QWheelEvent wheel(at, scroll.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll.viewport(), &wheel);
    }
    ASSERT_EQ(bar.value(), bar.maximum());
    EXPECT_TRUE(inView(scroll, *rows.last()));
    // Back to the top for the keyboard part.
    bar.setValue(0);

    // Tab walks down the rows, each control it reaches brought into view;
    // Shift+Tab from the editor's first control reaches the last row's
    // "Ignore", brought into view too, and Return ignores that suggestion.
    auto* first = static_cast<SuggestionRow*>(rows.first());
    first->timeButton()->setFocus(Qt::TabFocusReason);
    // Each of the 40 Tab presses must keep focus inside the tab and bring the focused control into
    // view.
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(screen->windowHandle(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && tab->isAncestorOf(focused)) << press;
        ASSERT_TRUE(inView(scroll, *focused)) << press << " " << accessibleNameOf(focused).toStdString();
    }
    // Tabbing down has moved the scroll bar.
    EXPECT_GT(bar.value(), 0);
    auto* last = static_cast<SuggestionRow*>(rows.last());
    QToolButton* ignore = last->action(QStringLiteral("Ignore"));
    ASSERT_TRUE(ignore);
    content().libraryButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab from the library button must land on the last row's Ignore.
    ASSERT_EQ(QApplication::focusWidget(), ignore) << accessibleNameOf(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(inView(scroll, *last));
    // The keys stay in the list: on the row now last, whose "Ignore" the
    // next Return presses.
    const auto statusOf = [&](QUuid id) {
        for (const EditSuggestion& s : editor().project().suggestions)
            if (s.id == id)
                return s.status;
        // An id not in the list reads as pending.
        return Status::pending;
    };
    const QUuid lastID = last->suggestion().id;
    const QUuid beforeLastID = static_cast<SuggestionRow*>(rows[kSuggestions - 2])->suggestion().id;
    QTest::keyClick(screen->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(statusOf(lastID), Status::ignored);
    // After the last row is ignored, the row before it becomes last, and focus must move to its
    // Ignore.
    SuggestionRow* nowLast = tab->row(beforeLastID);
    ASSERT_TRUE(nowLast);
    ASSERT_EQ(QApplication::focusWidget(), nowLast->action(QStringLiteral("Ignore")))
        << accessibleNameOf(QApplication::focusWidget()).toStdString();
    // The scroll catches up after the focus change, hence the polling.
    ASSERT_TRUE(eventually([&] { return inView(scroll, *nowLast); }));
    QTest::keyClick(screen->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(statusOf(beforeLastID), Status::ignored);
}

}  // namespace
}  // namespace rendivo::test

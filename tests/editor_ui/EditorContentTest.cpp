/*
 * Tests EditorContent, the editor screen. Its static helpers (sourceLine, timelineHeight,
 * keyAction) are checked as plain functions on values built by hand. The other tests write a take
 * into the library and open it with EditorScreenFixture's openReady, then drive the real widgets
 * with clicks and key events. Keys are checked at three levels: keyAction maps an event to an
 * action, pressConsumed sends an event and reads whether it was accepted, and key clicks on the
 * window check shortcuts and the Tab chain. Export and rename run through their sheets. saveAnswer
 * is set first as the path the fixture's save dialog returns, and fixture.desktop records
 * showInFolder calls.
 */
#include "EditorScreenFixture.h"

#include "app/RenameSheet.h"
#include "editor_ui/ExportOptionsSheet.h"
#include "editor_ui/ExportProgressSheet.h"
#include "editor_ui/InspectorView.h"
#include "editor_ui/PreviewView.h"
#include "editor_ui/TimelineView.h"
#include "editor_ui/TransportBar.h"
#include "model/TimeText.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

#include <cmath>

namespace rendivo::test {
namespace {

// Adds nothing to EditorScreenFixture; it only gives these tests their suite name.
class EditorContentTest : public EditorScreenFixture {};

struct SourceLineCase {
    const char* name;
    int width;
    int height;
    int frameRate;
    double duration;
    QString expected;
};

TEST(EditorContentSourceLineTest, NumbersOfTheSourceThenTheDuration) {
    // The line is width×height, then the frame rate, then the duration: 245 s reads 4:05. Zeros
    // are printed as they are, and 12000 gets no thousands separator. Two cases build the time
    // part with formatTime, so only the numbers before it are fixed here.
    for (const SourceLineCase& c :
         {SourceLineCase{"Recorded", 2560, 1440, 30, 245, QStringLiteral("2560×1440 · 30 fps · 4:05")},
          SourceLineCase{"Zeros", 0, 0, 0, 12, QStringLiteral("0×0 · 0 fps · ") + formatTime(12)},
          SourceLineCase{"NoGrouping", 12000, 7000, 120, 3600, QStringLiteral("12000×7000 · 120 fps · ") + formatTime(3600)}}) {
        RecordingProject project;
        project.source.pixelWidth = c.width;
        project.source.pixelHeight = c.height;
        project.source.frameRate = c.frameRate;
        project.duration = c.duration;
        EXPECT_EQ(EditorContent::sourceLine(project), c.expected) << c.name;
    }
}

TEST_F(EditorContentTest, HeaderToolbarAndLayout) {
    TakeLayout layout;
    layout.duration = 2;
    const ProjectStore::Entry entry = writeLibraryTake(layout, QStringLiteral("Product tour"));
    EditorContent& view = openReady(entry);
    EXPECT_EQ(view.titleLabel()->text(), entry.project.name);
    EXPECT_EQ(view.subtitleLabel()->text(), EditorContent::sourceLine(editor().project()));
    // The default TakeLayout is 320×180 at 30 fps; only the prefix is checked because the duration
    // text comes from formatTime.
    EXPECT_TRUE(view.subtitleLabel()->text().startsWith(QStringLiteral("320×180 · 30 fps · ")));

    const std::vector<std::tuple<QToolButton*, const char*, const char*>> buttons{
        {view.libraryButton(), "Library", "chevron.left"},
        {view.renameButton(), "Rename", "pencil"},
        {view.showInFolderButton(), "Show in Folder", "folder"},
        {view.exportButton(), "Export", "square.and.arrow.up"}};
    // Starting at -1 lets the first button pass at x 0; each later button must lie right of the
    // one before it.
    int previousX = -1;
    for (const auto& [button, title, symbol] : buttons) {
        EXPECT_EQ(button->text(), QString::fromUtf8(title));
        EXPECT_EQ(button->property("systemImage").toString(), QString::fromUtf8(symbol));
        EXPECT_FALSE(button->icon().isNull()) << symbol;
        EXPECT_GT(button->x(), previousX) << title << " follows the one before";
        previousX = button->x();
    }

    // The inspector starts at its ideal width and keeps to its bounds.
    EXPECT_EQ(view.inspector()->width(), EditorContent::kInspectorIdealWidth);
    EXPECT_GE(view.leftColumn()->width(), EditorContent::kLeftColumnMinimumWidth);
    // The first split asks for a 900-pixel inspector, which must be capped at its maximum. The
    // second asks for 50, which must be raised to its minimum, while the left column keeps its own
    // minimum.
    view.splitter()->setSizes({300, 900});
    EXPECT_LE(view.inspector()->width(), EditorContent::kInspectorMaximumWidth);
    view.splitter()->setSizes({1100, 50});
    EXPECT_GE(view.inspector()->width(), EditorContent::kInspectorMinimumWidth);
    EXPECT_GE(view.leftColumn()->width(), EditorContent::kLeftColumnMinimumWidth);

    // Left column, top to bottom: preview, transport bar, timeline.
    EXPECT_LT(view.preview()->y(), view.transportBar()->y());
    EXPECT_LT(view.transportBar()->y(), view.timeline()->y());

    // The fixture's desktop records the call with the package directory instead of opening a file
    // manager.
    view.showInFolderButton()->click();
    EXPECT_EQ(fixture.desktop.calls(), QStringList{QStringLiteral("showInFolder ") + entry.package.directory()});
}

struct TimelineCase {
    const char* name;
    bool microphone;
    bool systemAudio;
    std::set<AudioTrack> collapsed;
    int height;
};

class TimelineHeightTest : public EditorContentTest, public ::testing::WithParamInterface<TimelineCase> {};

// Each case opens a take with the given audio tracks and collapses lanes after loading. Both the
// widget and the static timelineHeight must give the expected height: 140 with no lanes, 228 with
// two expanded (88 more), and 198 with one expanded and one collapsed (58 more).
TEST_P(TimelineHeightTest, FollowsTheAudioLanesShown) {
    const TimelineCase& c = GetParam();
    TakeLayout layout;
    layout.duration = 1;
    if (c.microphone)
        layout.microphone = ToneLayout{};
    if (c.systemAudio)
        layout.systemAudio = ToneLayout{};
    EditorContent& view = openReady(writeLibraryTake(layout));
    editor().setCollapsedAudioLanes(c.collapsed);
    EXPECT_EQ(view.timeline()->height(), c.height);
    EXPECT_EQ(EditorContent::timelineHeight(editor().availableAudioTracks(), c.collapsed), c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Lanes, TimelineHeightTest,
    ::testing::Values(TimelineCase{"NoAudio", false, false, {}, 140},
                      TimelineCase{"TwoExpandedLanes", true, true, {}, 228},
                      TimelineCase{"OneCollapsed", true, true, {AudioTrack::microphone}, 198}),
    [](const ::testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

// A collapsed set that names a track absent from the list changes nothing: with no tracks, the
// height stays 140.
TEST(EditorContentTimelineTest, WithoutTracksBeforeTheBuildTheHeightIs140) {
    EXPECT_EQ(EditorContent::timelineHeight({}, {}), 140);
    EXPECT_EQ(EditorContent::timelineHeight({}, {AudioTrack::microphone}), 140);
}

// Sends a key press to the content as the window does; answers whether
// anyone on the way up consumed it.
bool pressConsumed(QWidget& target, int key, const QString& text = {}) {
    // QApplication passes an ignored key event up to the parent widgets. Whether the event ends
    // accepted tells if any of them handled it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &press);
    return press.isAccepted();
}

TEST(EditorContentKeyTest, KeysAndTheirActions) {
    using Action = EditorContent::KeyAction;
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool hasSelection;
        Action action;
    };
    // Space maps to no action here, since play and pause are handled elsewhere. Ctrl, Alt or Shift
    // cancel an action, while the keypad modifier does not. Escape clears only when there is a
    // selection.
    for (const Case& c : {
             Case{"SpaceIsThePlayActions", Qt::Key_Space, Qt::NoModifier, " ", false, Action::none},
             Case{"CtrlSpace", Qt::Key_Space, Qt::ControlModifier, " ", false, Action::none},
             Case{"Left", Qt::Key_Left, Qt::NoModifier, "", false, Action::stepBackward},
             Case{"KeypadRight", Qt::Key_Right, Qt::KeypadModifier, "", false, Action::stepForward},
             Case{"AltRight", Qt::Key_Right, Qt::AltModifier, "", false, Action::none},
             Case{"I", Qt::Key_I, Qt::NoModifier, "i", false, Action::markIn},
             Case{"ShiftI", Qt::Key_I, Qt::ShiftModifier, "I", false, Action::none},
             Case{"CtrlI", Qt::Key_I, Qt::ControlModifier, "\t", false, Action::none},
             Case{"O", Qt::Key_O, Qt::NoModifier, "o", true, Action::markOut},
             Case{"EscapeWithSelection", Qt::Key_Escape, Qt::NoModifier, "\x1b", true, Action::clearSelection},
             Case{"EscapeWithout", Qt::Key_Escape, Qt::NoModifier, "\x1b", false, Action::none},
         }) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        EXPECT_EQ(EditorContent::keyAction(event, c.hasSelection), c.action) << c.name;
    }
}

TEST_F(EditorContentTest, EscapeClearsASelectionAndOtherwisePassesOn) {
    EditorContent& view = openReady(writeLibraryTake());
    // Without a selection, Escape is left unaccepted so the window can use it. With one, Escape is
    // consumed and the selection is cleared.
    EXPECT_FALSE(pressConsumed(view, Qt::Key_Escape)) << "no selection: on to the window";

    editor().selectRange(0.5, 1.5);
    ASSERT_TRUE(editor().selectedRange());
    EXPECT_TRUE(pressConsumed(view, Qt::Key_Escape));
    EXPECT_FALSE(editor().selectedRange());
    EXPECT_FALSE(pressConsumed(view, Qt::Key_A, QStringLiteral("a"))) << "an ignored key passes on";
}

TEST_F(EditorContentTest, MarkKeysTakeThePlayheadOfThePress) {
    EditorContent& view = openReady(writeLibraryTake());
    QCoro::waitFor(editor().seek(0.5));
    EXPECT_TRUE(pressConsumed(view, Qt::Key_I, QStringLiteral("i")));
    QCoro::waitFor(editor().seek(2.25));
    EXPECT_TRUE(pressConsumed(view, Qt::Key_O, QStringLiteral("o")));
    ASSERT_TRUE(editor().selectedRange());
    EXPECT_DOUBLE_EQ(editor().selectedRange()->lower, 0.5);
    EXPECT_DOUBLE_EQ(editor().selectedRange()->upper, 2.25);
}

struct StepCase {
    const char* name;
    int frameRate;
    double step;
};

class ArrowStepTest : public EditorContentTest, public ::testing::WithParamInterface<StepCase> {};

// An arrow step is one frame at the source rate, for example 1/60 s at 60 fps. A rate of 0 or 1
// steps a whole second. The seek settles later, so the time is polled with a 1e-9 tolerance.
TEST_P(ArrowStepTest, ArrowsStepOneFrameAtTheSourceRate) {
    const StepCase& c = GetParam();
    EditorContent& view = openReady(writeLibraryTake());
    // The frame rate is changed after opening, so the step must follow the current project, not
    // the rate read when the take loaded.
    editor().modifyProject([&](RecordingProject& project) { project.source.frameRate = c.frameRate; });
    QCoro::waitFor(editor().seek(1.5));
    EXPECT_TRUE(pressConsumed(view, Qt::Key_Right));
    EXPECT_TRUE(eventually([&] { return std::abs(editor().currentTime() - (1.5 + c.step)) < 1e-9; }))
        << editor().currentTime();
    EXPECT_TRUE(pressConsumed(view, Qt::Key_Left));
    EXPECT_TRUE(eventually([&] { return std::abs(editor().currentTime() - 1.5) < 1e-9; })) << editor().currentTime();
}

INSTANTIATE_TEST_SUITE_P(Rates, ArrowStepTest,
                         ::testing::Values(StepCase{"Sixty", 60, 1.0 / 60}, StepCase{"Zero", 0, 1.0},
                                           StepCase{"One", 1, 1.0}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(EditorContentTest, OneSpacePressTogglesPlaybackOnce) {
    EditorContent& view = openReady(writeLibraryTake());
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // The play/pause action takes Space whether the editor holds the focus
    // or nothing does; a second owner of the key would make it ambiguous.
    for (const bool focused : {true, false}) {
        if (focused)
            view.setFocus();
        else
            view.clearFocus();
        // Playback is compared before and after each press: a key that toggled twice, or not at
        // all, would leave it unchanged.
        const bool before = editor().isPlaying();
        QTest::keyClick(screen->windowHandle(), Qt::Key_Space);
        EXPECT_NE(editor().isPlaying(), before) << (focused ? "focused" : "unfocused");
    }
}

TEST_F(EditorContentTest, TabReachesEveryControlOfTheEditorByItsName) {
    // The silence gives a pause banner once analysis ends. The waits for the audio lanes and for a
    // pending suggestion make sure the banner and lanes are in the chain before Tab starts.
    ToneLayout tone;
    tone.silences = {TimeRange{0.6, 2.6}};  // a pause banner, made once the analysis ends
    EditorContent& view = openReady(writeLibraryTake(takeWithScene(tone)));
    ASSERT_TRUE(eventually([&] { return view.timeline()->audioLanes() != nullptr; }));
    ASSERT_TRUE(eventually([&] { return !editor().pendingSuggestions().empty(); }));
    QCoreApplication::processEvents();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    view.setFocus();

    // Round the whole chain once, as a keyboard-only user would.
    std::vector<QWidget*> reached;
    QStringList names;
    // The limit of 300 presses keeps a chain that never comes back from looping forever. The loop
    // stops when focus returns to the first widget it reached.
    for (int press = 0; press < 300; ++press) {
        QTest::keyClick(screen->windowHandle(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << "after " << names.join(QStringLiteral(", ")).toStdString();
        if (!reached.empty() && focused == reached.front())
            break;
        reached.push_back(focused);
        names << accessibleNameOf(focused);
        // Every control reached must have an accessible name and must belong to the editor's
        // window.
        EXPECT_FALSE(names.back().isEmpty()) << focused->metaObject()->className() << " "
                                             << focused->objectName().toStdString() << " has no name";
        EXPECT_EQ(focused->window(), screen.get()) << "Tab stays in the editor";
    }
    // Focus is back on the first widget only if the loop broke; it is not if all 300 presses ran
    // out.
    ASSERT_EQ(QApplication::focusWidget(), reached.front()) << "Tab goes round";
    QTest::keyClick(screen->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), reached.back()) << "and Shift+Tab back";

    // In the order of the screen: the banner made later comes after the header.
    ASSERT_GE(names.indexOf(QStringLiteral("Export")), 0);
    // The banner's control must come right after Export, and the scene entry right after Timeline,
    // which follows screen order rather than the order of creation.
    EXPECT_EQ(names.value(names.indexOf(QStringLiteral("Export")) + 1), QStringLiteral("Review"));
    EXPECT_EQ(names.value(names.indexOf(QStringLiteral("Timeline")) + 1), QStringLiteral("Scene Demo at 0:01"));
    for (const char* name : {"Library", "Rename", "Show in Folder", "Export", "Previous frame", "Play", "Next frame",
                             "Add chapter at playhead", "Add zoom marker at playhead", "Trim start at playhead",
                             "Trim end at playhead", "Timeline", "Scene Demo at 0:01", "Microphone lane",
                             "Collapse lane", "Video", "Audio", "Chapters", "Strength"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name)))
            << name << " in " << names.join(QStringLiteral(", ")).toStdString();
    // A disabled button takes no focus, so "Reset trim" must be missing while there is no trim.
    EXPECT_FALSE(names.contains(QStringLiteral("Reset trim"))) << "disabled without a trim";
}

TEST_F(EditorContentTest, ReturnPressesWhatTabReachedWhileSpaceStillPlays) {
    EditorContent& view = openReady(writeLibraryTake());
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QToolButton* addChapter = view.transportBar()->addChapterButton();
    // With the chapter button focused, Space must still play rather than press the button: no
    // chapter appears. Return then presses it without starting playback.
    addChapter->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(addChapter->hasFocus());
    QTest::keyClick(screen->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(editor().isPlaying());
    EXPECT_TRUE(editor().project().chapters.empty());
    editor().pause();
    QTest::keyClick(screen->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(editor().project().chapters.size(), 1u);
    EXPECT_FALSE(editor().isPlaying());
}

TEST_F(EditorContentTest, TheMenusCarryEveryCommandOfTheHeaderAndTheTransportBar) {
    EditorContent& view = openReady(writeLibraryTake());
    const QList<QMenu*> menus = view.menus();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->title(), QStringLiteral("&Project"));
    EXPECT_EQ(menus[1]->title(), QStringLiteral("P&layback"));
    // Each menu's action must be among the screen's actions, so the window can show it in its menu
    // bar.
    for (QMenu* menu : menus)
        EXPECT_TRUE(screen->actions().contains(menu->menuAction())) << "the screen offers it to the menu bar";

    struct Entry {
        QString text;
        QKeySequence shortcut;
    };
    // Separators are listed as "-" so the expected lists can give their positions.
    const auto entries = [](QMenu* menu) {
        std::vector<Entry> all;
        for (QAction* action : menu->actions())
            all.push_back({action->isSeparator() ? QStringLiteral("-") : action->text(), action->shortcut()});
        return all;
    };
    const std::vector<std::pair<QString, QString>> project{
        {QStringLiteral("Rename…"), QStringLiteral("F2")},
        {QStringLiteral("Show in Folder"), QString()},
        {QStringLiteral("Export…"), QStringLiteral("Ctrl+E")}};
    // Left and Right appear only after a tab in the item text, with no shortcut, while Play has
    // Space as a real shortcut.
    const std::vector<std::pair<QString, QString>> playback{
        {QStringLiteral("Previous Frame\tLeft"), QString()},
        {QStringLiteral("Play"), QStringLiteral("Space")},
        {QStringLiteral("Next Frame\tRight"), QString()},
        {QStringLiteral("-"), QString()},
        {QStringLiteral("Add Chapter at Playhead"), QString()},
        {QStringLiteral("Add Zoom Marker at Playhead"), QString()},
        {QStringLiteral("-"), QString()},
        {QStringLiteral("Trim Start at Playhead"), QString()},
        {QStringLiteral("Trim End at Playhead"), QString()},
        {QStringLiteral("Reset Trim"), QString()}};
    for (const auto& [menu, expected] : {std::pair{menus[0], project}, std::pair{menus[1], playback}}) {
        const std::vector<Entry> shown = entries(menu);
        ASSERT_EQ(shown.size(), expected.size()) << menu->title().toStdString();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, expected[i].first);
            EXPECT_EQ(shown[i].shortcut, QKeySequence(expected[i].second)) << expected[i].first.toStdString();
        }
    }

    // Each command does what its button does.
    const auto trigger = [&](QMenu* menu, const QString& text) {
        // An ASSERT or FAIL inside this lambda only returns from the lambda; the test carries on
        // to its next line.
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                action->trigger();
                return;
            }
        FAIL() << "no " << text.toStdString();
    };
    // Trim start takes the playhead, 1.5 s, and Reset Trim brings it back to 0.
    QCoro::waitFor(editor().seek(1.5));
    trigger(menus[1], QStringLiteral("Trim Start at Playhead"));
    EXPECT_DOUBLE_EQ(editor().project().edit.trimStart, 1.5);
    trigger(menus[1], QStringLiteral("Reset Trim"));
    EXPECT_EQ(editor().project().edit.trimStart, 0);
    trigger(menus[1], QStringLiteral("Add Chapter at Playhead"));
    trigger(menus[1], QStringLiteral("Add Zoom Marker at Playhead"));
    EXPECT_EQ(editor().project().chapters.size(), 1u);
    EXPECT_EQ(editor().project().zoomMarkers.size(), 1u);
    trigger(menus[1], QStringLiteral("Play"));
    EXPECT_TRUE(editor().isPlaying());
    // The second playback item changes its text to "Pause" while playing, and is then found and
    // triggered under that name.
    EXPECT_EQ(menus[1]->actions()[1]->text(), QStringLiteral("Pause"));
    trigger(menus[1], QStringLiteral("Pause"));
    EXPECT_FALSE(editor().isPlaying());
    trigger(menus[0], QStringLiteral("Show in Folder"));
    EXPECT_EQ(fixture.desktop.calls().back(), QStringLiteral("showInFolder ") + editor().package().directory());

    // The keys of the header's commands, in the window.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QTest::keyClick(screen->windowHandle(), Qt::Key_F2);
    ASSERT_TRUE(view.renameSheet());
    view.renameSheet()->cancelButton()->click();
    // The window is made active again after the rename sheet closes, so Ctrl+E reaches the
    // editor's window.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QTest::keyClick(screen->windowHandle(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(view.exportOptionsSheet());
}

TEST_F(EditorContentTest, ExportIsOfferedOnlyWhileReadyAndIdle) {
    TakeLayout layout;
    layout.duration = 2;
    EditorContent& view = openReady(writeLibraryTake(layout));
    EXPECT_TRUE(view.exportButton()->isEnabled());
    // Exporting, finished and failed each disable the Export button and show the progress sheet.
    // Done returns to idle, re-enables Export and removes the sheet.
    for (const ExportState& state : {ExportState::exporting(0.25), ExportState::finished(QStringLiteral("/tmp/x.mp4")),
                                     ExportState::failed(QStringLiteral("It broke."))}) {
        editor().setExportState(state);
        EXPECT_FALSE(view.exportButton()->isEnabled());
        ASSERT_TRUE(view.exportProgressSheet());
        EXPECT_TRUE(view.exportProgressSheet()->isVisible());
    }
    view.exportProgressSheet()->doneButton()->click();
    EXPECT_TRUE(editor().exportState().isIdle());
    EXPECT_TRUE(view.exportButton()->isEnabled());
    EXPECT_FALSE(view.exportProgressSheet());
}

TEST_F(EditorContentTest, ExportThroughTheSheetsIntoTheLibrarysExportsFolder) {
    TakeLayout layout;
    layout.duration = 1;
    EditorContent& view = openReady(writeLibraryTake(layout));
    const QString exports = QDir(libraryPath()).filePath(QStringLiteral("Exports"));
    saveAnswer = QDir(exports).filePath(QStringLiteral("Lesson.mp4"));

    // Cancelling the options sheet starts no export; the state stays idle.
    view.exportButton()->click();
    ASSERT_TRUE(view.exportOptionsSheet());
    view.exportOptionsSheet()->cancelButton()->click();
    EXPECT_FALSE(view.exportOptionsSheet());
    EXPECT_TRUE(editor().exportState().isIdle());

    view.exportButton()->click();
    ASSERT_TRUE(view.exportOptionsSheet());
    view.exportOptionsSheet()->exportButton()->click();
    EXPECT_FALSE(view.exportOptionsSheet());
    // The save dialog is asked once, with the library's Exports folder proposed. That folder is
    // created even though nothing was in it before.
    ASSERT_TRUE(saveDialog);
    ASSERT_EQ(saveDialog->requests.size(), 1u);
    EXPECT_EQ(saveDialog->requests[0].folder, exports);
    EXPECT_TRUE(QFileInfo(exports).isDir()) << "the proposed folder is made";
    EXPECT_FALSE(view.exportButton()->isEnabled());
    ASSERT_TRUE(view.exportProgressSheet());

    // The export finishes in the background, so the test polls its state. It then checks that the
    // sheet names the file and that the file is not empty.
    ASSERT_TRUE(eventually([&] { return editor().exportState().stateCase() == ExportState::Case::finished; }))
        << editor().exportState().message().toStdString();
    EXPECT_EQ(view.exportProgressSheet()->messageLabel()->text(), QStringLiteral("Lesson.mp4"));
    EXPECT_TRUE(QFileInfo(*saveAnswer).size() > 0);
    EXPECT_FALSE(view.exportButton()->isEnabled());
    view.exportProgressSheet()->doneButton()->click();
    EXPECT_TRUE(view.exportButton()->isEnabled());
}

TEST_F(EditorContentTest, CancelInTheProgressSheetEndsTheExportInIdle) {
    TakeLayout layout;
    layout.duration = 20;  // long enough to be cancelled while it runs
    EditorContent& view = openReady(writeLibraryTake(layout));
    const QString exports = QDir(libraryPath()).filePath(QStringLiteral("Exports"));
    saveAnswer = QDir(exports).filePath(QStringLiteral("Cancelled.mp4"));
    view.exportButton()->click();
    ASSERT_TRUE(view.exportOptionsSheet());
    view.exportOptionsSheet()->exportButton()->click();
    ASSERT_TRUE(view.exportProgressSheet());
    // Once frames are being encoded, the service sees the cancel before its next step.
    ASSERT_TRUE(eventually([&] { return editor().exportState().progress() > 0; }));
    view.exportProgressSheet()->cancelButton()->click();

    ASSERT_TRUE(eventually([&] { return editor().exportState().isIdle(); }))
        << editor().exportState().message().toStdString();
    // A cancel ends in idle, not in failed: the sheet goes, Export is enabled again, and no file
    // is left at the chosen path.
    EXPECT_FALSE(view.exportProgressSheet()) << "a cancel is no failure: the sheet goes";
    EXPECT_TRUE(view.exportButton()->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(*saveAnswer));
}

TEST_F(EditorContentTest, RenameSheetRenamesThroughTheModel) {
    const ProjectStore::Entry entry = writeLibraryTake();
    EditorContent& view = openReady(entry);
    // Cancel runs first and must keep the original name, then Save must store the typed name. In
    // both cases the title label follows the model's name.
    for (const bool save : {false, true}) {
        view.renameButton()->click();
        ASSERT_TRUE(view.renameSheet());
        EXPECT_EQ(view.renameSheet()->name(), editor().project().name);
        view.renameSheet()->field()->clear();
        QTest::keyClicks(view.renameSheet()->field(), QStringLiteral("Onboarding"));
        (save ? view.renameSheet()->saveButton() : view.renameSheet()->cancelButton())->click();
        EXPECT_FALSE(view.renameSheet());
        EXPECT_EQ(editor().project().name, save ? QStringLiteral("Onboarding") : entry.project.name);
        EXPECT_EQ(view.titleLabel()->text(), editor().project().name);
    }
}

}  // namespace
}  // namespace rendivo::test

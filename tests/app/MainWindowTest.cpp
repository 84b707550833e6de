/*
 * Drives MainWindow through QTest key clicks, signal spies and window-state changes. It checks the
 * size limits, the menu actions and their shortcuts, the deferred library scan, the menus a screen
 * adds, hiding on close, the return from a close or a minimize, the About box and where the window
 * opens. Most tests use the MainWindowTest fixture, which builds the model from an AppFixture and
 * then the window over it with the fixture's desktop and an empty RouteScreens. Parameterized
 * suites feed tables of cases through one test body each and name every instance after its case.
 * The small-screen test reruns MainWindowOnScreenTest in child processes that are given particular
 * screen sizes.
 */
#include "AppFixture.h"
#include "ScanStartWatch.h"
#include "ScreenSizedRun.h"

#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "projectfixture/ProjectFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace rendivo::test {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so app exists before build() runs and model is bound
    // before the window takes it; reordering the fields would call build() on an app not yet
    // constructed.
    MainWindowTest() : model(app.build()), window(model, app.desktop, RouteScreens{}) {}

    // Looks an action up by object name anywhere under the window; it returns null when no action
    // has that name, which is why tests assert on it before dereferencing.
    QAction* action(const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); }

    // Shows the window and makes it the active one, so that its shortcuts work.
    void showActive() {
        window.show();
        QApplication::setActiveWindow(&window);
        // An ASSERT here ends only this helper, not the test; callers that must stop on it wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Owns the fake probe and desktop that the tests inspect; declared first, it is destroyed
    // last, after the window.
    AppFixture app;
    AppModel& model;
    MainWindow window;
};

// Each side is clamped on its own: 500x300 rises to 960x640, while 959x900 only has its width
// raised to 960 and keeps its height.
TEST_F(MainWindowTest, HasItsIdentityAndSizesAndCannotBeMadeSmaller) {
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "Rendivo");
    EXPECT_EQ(window.size(), QSize(1180, 760));
    EXPECT_EQ(window.centralWidget(), window.contentView());
    window.resize(500, 300);
    EXPECT_EQ(window.size(), QSize(960, 640));
    window.resize(959, 900);
    EXPECT_EQ(window.size(), QSize(960, 900));
}

TEST_F(MainWindowTest, MenusCarryTheirTitlesAndShortcuts) {
    // Asserted first so that a missing action fails the test instead of being dereferenced as null
    // below.
    ASSERT_TRUE(action("about") && action("newRecording") && action("quit") && action("library"));
    EXPECT_EQ(action("about")->text(), "About Rendivo");
    EXPECT_EQ(action("newRecording")->text(), "New Recording");
    EXPECT_EQ(action("newRecording")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(action("quit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(action("library")->text(), "Library");
    EXPECT_EQ(action("library")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+1")));
}

TEST_F(MainWindowTest, LibraryScanOfTheLaunchStartsOnceTheFirstFrameIsPainted) {
    // One project on disk, so the scan's end shows as exactly one entry in the store.
    writeProject(QDir(model.settings().libraryDirectoryPath()).filePath(QStringLiteral("Projects/Take")), TakeLayout{});
    const ScanStartWatch watch(window, model.projectStore());
    const QSignalSpy firstFrame(&window, &MainWindow::firstFramePainted);
    // Lets any posted start-up work run while the window is still hidden; no scan may begin and no
    // frame counts as painted.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.projectStore().isLoading()) << "the scan waits for the window";
    EXPECT_EQ(firstFrame.count(), 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.projectStore().entries().size() == 1; }));
    // A paint count above zero when the scan began means at least one frame was painted before it.
    ASSERT_TRUE(watch.paintsAtScanStart().has_value());
    EXPECT_GT(*watch.paintsAtScanStart(), 0);
    EXPECT_EQ(firstFrame.count(), 1) << "the other start-up work may begin";
    // Hiding and showing again repaints the window, yet firstFramePainted must stay at one
    // emission.
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(firstFrame.count(), 1) << "only the first frame";
}

struct BusyCase {
    std::string_view name;
    RecordingState state;
};

// Every recorder state other than idle, each of which must block a new recording.
const BusyCase kBusyCases[] = {
    {"Preparing", RecordingState::preparing()}, {"Countdown", RecordingState::countdown(3)},
    {"Recording", RecordingState::recording()}, {"Paused", RecordingState::paused()},
    {"Stopping", RecordingState::stopping()},
};

class NewRecordingWhileBusy : public MainWindowTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(NewRecordingWhileBusy, IsDisabledAndCtrlNDoesNothingUntilIdle) {
    showActive();
    model.recorder().setState(GetParam().state);
    EXPECT_FALSE(action("newRecording")->isEnabled());
    // Cleared so that calls() holds only what the shortcut causes.
    app.probe.clearCalls();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(model.route(), AppRoute::home());
    EXPECT_TRUE(app.probe.calls().empty());

    // Back at idle the same shortcut works, and it reads the permissions before switching route,
    // so the probe goes from zero calls while busy to four.
    model.recorder().setState(RecordingState::idle());
    EXPECT_TRUE(action("newRecording")->isEnabled());
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(model.route(), AppRoute::newRecording());
    EXPECT_EQ(app.probe.calls().size(), 4) << "the permissions are read again before the route changes";
}

// Each instance name ends in its case's name, such as /Paused, so a failure names the state that
// broke.
INSTANTIATE_TEST_SUITE_P(MainWindow, NewRecordingWhileBusy, ::testing::ValuesIn(kBusyCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LibraryCase {
    std::string_view name;
    AppRoute from;
    RecordingState state;
    // The routeChanged emissions caused by Ctrl+Alt+1; the home case expects none, so going to the
    // route already shown must not emit.
    int expectedRouteChanges;
};

// Library reaches home from every route tried, even during a take, unlike New Recording, which a
// busy recorder blocks.
const LibraryCase kLibraryCases[] = {
    {"FromNewRecordingGoesHome", AppRoute::newRecording(), RecordingState::idle(), 1},
    {"FromNewRecordingDuringATakeGoesHome", AppRoute::newRecording(), RecordingState::recording(), 1},
    {"FromPermissionsGoesHome", AppRoute::permissions(), RecordingState::idle(), 1},
    {"FromHomeChangesNothing", AppRoute::home(), RecordingState::idle(), 0},
};

class LibraryCommand : public MainWindowTest, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(LibraryCommand, ShowsHome) {
    const LibraryCase& c = GetParam();
    showActive();
    model.setRoute(c.from);
    model.recorder().setState(c.state);
    // The spy starts after the route and state are set, so it counts only what the shortcut
    // causes.
    QSignalSpy changes(&model, &AppModel::routeChanged);
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(model.route(), AppRoute::home());
    EXPECT_EQ(changes.count(), c.expectedRouteChanges);
    // Besides the model, the content view itself must have switched to the screen named home.
    EXPECT_EQ(window.contentView()->currentScreen()->objectName(), "home");
}

INSTANTIATE_TEST_SUITE_P(MainWindow, LibraryCommand, ::testing::ValuesIn(kLibraryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The titles of the menu bar, left to right.
QStringList menuTitles(MainWindow& window) {
    QStringList titles;
    // Each top-level menu sits in the bar as its QMenu's menuAction, so the text keeps the &
    // mnemonic marker.
    for (QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

// Built without the fixture because this window needs a RouteScreens with an editor factory.
TEST(MainWindowScreenMenusTest, TheScreenOnShowAddsItsMenusBeforeHelpUntilItGoes) {
    AppFixture app;
    AppModel& model = app.build();
    // An editor screen that has one menu at once and another once it has
    // made its content, as the real one does after it first appears.
    QPointer<QWidget> editorScreen;
    // Only the editor factory is set; every other route uses what RouteScreens holds by default.
    RouteScreens screens;
    // The factory records its screen in a QPointer, which turns null if the window later deletes
    // the screen, so the test can tell whether it was built and still lives.
    screens.editor = [&](AppModel&, const ProjectStore::Entry&) -> QWidget* {
        auto* screen = new QWidget;
        auto* project = new QMenu(QStringLiteral("&Project"), screen);
        project->addAction(QStringLiteral("Rename…"));
        screen->addAction(project->menuAction());
        // A plain action on the screen, expected to stay out of the menu bar; only menu actions
        // reach it.
        screen->addAction(new QAction(QStringLiteral("Not a menu"), screen));
        editorScreen = screen;
        return screen;
    };
    // editorScreen and screens are declared before the window, so both outlive it and the
    // factory's captured reference.
    MainWindow window(model, app.desktop, std::move(screens));
    const QStringList home{QStringLiteral("&File"), QStringLiteral("&View"), QStringLiteral("&Help")};
    EXPECT_EQ(menuTitles(window), home);

    // Adding a project and routing to its editor makes the content view call the factory.
    model.setRoute(AppRoute::editor(app.addProject(QStringLiteral("Lesson")).id));
    ASSERT_TRUE(editorScreen);
    EXPECT_EQ(menuTitles(window), (QStringList{QStringLiteral("&File"), QStringLiteral("&View"),
                                               QStringLiteral("&Project"), QStringLiteral("&Help")}));
    // Parented to the screen, so it goes when the screen goes; added after the screen appeared, it
    // shows that the window follows the screen's later action changes.
    auto* playback = new QMenu(QStringLiteral("P&layback"), editorScreen);
    editorScreen->addAction(playback->menuAction());
    EXPECT_EQ(menuTitles(window), (QStringList{QStringLiteral("&File"), QStringLiteral("&View"),
                                               QStringLiteral("&Project"), QStringLiteral("P&layback"),
                                               QStringLiteral("&Help")}));

    model.setRoute(AppRoute::home());
    EXPECT_EQ(menuTitles(window), home) << "the editor's menus go with it";
}

TEST_F(MainWindowTest, CtrlCommaOpensTheSettingsThroughTheModel) {
    int opened = 0;
    // The model's settings hook is replaced by a counter, so the test sees the shortcut reach the
    // model without opening anything.
    model.setOpenSettings([&] { ++opened; });
    ASSERT_TRUE(action("settings"));
    EXPECT_EQ(action("settings")->text(), "Settings…");
    showActive();
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, QuitIsHandedToTheEntry) {
    showActive();
    // Ctrl+Q only emits quitRequested and leaves the quitting to whoever listens; one press gives
    // one emission.
    QSignalSpy quits(&window, &MainWindow::quitRequested);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits.count(), 1);
}

TEST_F(MainWindowTest, ClosingOnlyHidesTheWindowAndBringingToFrontShowsItAgain) {
    // Spying from before the first show counts contentShown over both the first show and the
    // return.
    QSignalSpy shown(&window, &MainWindow::contentShown);
    showActive();
    // A QPointer turns null if the content view is deleted, so the comparison below proves that
    // the same object survived the close.
    QPointer<ContentView> content = window.contentView();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    // Without WA_DeleteOnClose, close() hides the window instead of destroying it.
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));

    window.bringToFront();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.contentView(), content.data());
    EXPECT_EQ(shown.count(), 1) << "the model is handed over once";
}

// A second launch or the start/stop shortcut over a closed window: it comes
// back in the state it was closed in, at the place it had in the normal
// state; one whose place lies on no screen any more comes back on the
// primary screen. (Under a window manager: ClosedWindowAppTest.)
struct ClosedCase {
    std::string_view name;
    // The content's place and size in the normal state, relative to the
    // screen's available area.
    QRect normal;
    // The window state at the close; bringToFront must restore it as well as the geometry.
    Qt::WindowStates state;
    // False for the rect placed 4000 px in from the area's left edge, which is meant to lie beyond
    // any screen.
    bool onScreenStill;
};

const ClosedCase kClosedCases[] = {
    {"Normal", QRect(40, 30, 1000, 680), Qt::WindowNoState, true},
    {"Maximized", QRect(40, 30, 1000, 680), Qt::WindowMaximized, true},
    {"FullScreen", QRect(40, 30, 1000, 680), Qt::WindowFullScreen, true},
    {"OnAScreenThatWentAway", QRect(4000, 30, 1000, 680), Qt::WindowNoState, false},
};

// Makes gtest print a case by its name rather than as raw bytes in failure messages.
void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

class MainWindowClosed : public MainWindowTest, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(MainWindowClosed, BringToFrontShowsItWhereItWasClosed) {
    const ClosedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(showActive());
    const QRect available = window.screen()->availableGeometry();
    // The case's rect is relative to the available area: (40,30) from an area at (0,0) lands at
    // (40,30), and from one at (0,24) at (40,54).
    const QRect normal = c.normal.translated(available.topLeft());
    // Geometry first, then state, so that normalGeometry keeps this rect while the window is
    // maximized or full screen.
    window.setGeometry(normal);
    window.setWindowState(c.state);
    // The state change reaches the platform asynchronously; waiting avoids closing before the
    // normal rect is recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.normalGeometry() == normal; }));
    ASSERT_TRUE(window.close());

    window.bringToFront();

    EXPECT_TRUE(window.isVisible());
    // WindowActive is masked out because activation comes and goes apart from the state being
    // checked.
    EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.state);
    if (c.onScreenStill) {
        EXPECT_EQ(window.normalGeometry(), normal);
    } else {
        // Fitted within the area as the window is when it opens.
        EXPECT_TRUE(available.contains(window.frameGeometry().topLeft()))
            << "back at " << window.frameGeometry().x() << "," << window.frameGeometry().y();
    }
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));

    // Where the window goes after its return is its own again: hidden and
    // shown without a close, it stays where it was moved.
    window.setWindowState(Qt::WindowNoState);
    const QRect movedAgain = normal.translated(20, 10);
    window.setGeometry(movedAgain);
    window.hide();
    window.bringToFront();
    // movedAgain lies 20,10 off normal, so a return to the rect saved at the close would fail
    // here.
    EXPECT_EQ(window.geometry(), movedAgain);
}

INSTANTIATE_TEST_SUITE_P(MainWindowTest, MainWindowClosed, ::testing::ValuesIn(kClosedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second launch or the start/stop shortcut over a minimized window: it
// comes back in the state it was minimized from, shown and active.
struct MinimizedCase {
    std::string_view name;
    Qt::WindowStates before;
};

const MinimizedCase kMinimizedCases[] = {
    {"FromTheNormalState", Qt::WindowNoState},
    {"FromMaximized", Qt::WindowMaximized},
};

class MainWindowMinimized : public MainWindowTest, public ::testing::WithParamInterface<MinimizedCase> {};

TEST_P(MainWindowMinimized, BringToFrontUnminimizesKeepingTheState) {
    showActive();
    window.setWindowState(GetParam().before);
    // The minimized flag is added on top of the earlier state, so that state is still there when
    // the flag is cleared.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimized());

    window.bringToFront();

    EXPECT_FALSE(window.isMinimized());
    // Only the minimized flag may be gone; a maximized window stays maximized.
    EXPECT_EQ(window.windowState() & ~Qt::WindowActive, GetParam().before);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

INSTANTIATE_TEST_SUITE_P(MainWindowTest, MainWindowMinimized, ::testing::ValuesIn(kMinimizedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ActivationReadsThePermissionsOnlyOnceTheContentWasShown) {
    app.probe.clearCalls();
    // Emitted by hand, as the desktop would on activation; before any show nothing may be read.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(app.probe.calls().empty()) << "no model handed over before the window is shown";

    showActive();
    // Cleared after showing so that only the state changes below count: none on going inactive,
    // four probe calls on becoming active.
    app.probe.clearCalls();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(app.probe.calls().empty());
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(app.probe.calls().size(), 4);
}

TEST_F(MainWindowTest, AboutShowsTheNameAndTheThreeCredits) {
    QMessageBox* about = window.showAbout();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), "About Rendivo");
    const QString text = about->text();
    EXPECT_TRUE(text.contains("Rendivo"));
    EXPECT_TRUE(text.contains("Record. Explain. Create."));
    EXPECT_TRUE(text.contains("A native Linux recording and presentation app for creating clear screen videos, "
                              "tutorials, demonstrations, walkthroughs, and explanations."));
    EXPECT_TRUE(text.contains("Rendivo processes recordings, captions and hand tracking locally on your computer. "
                              "Your recordings are not uploaded by Rendivo."));
    // showAbout keeps one box and returns it again rather than opening a second one.
    EXPECT_EQ(window.showAbout(), about) << "a second request raises the same box";
    about->close();
}

// The window opened on the screen this process was given (the offscreen
// platform's own, or one of MainWindowOnSmallScreensTest's), at its default
// size or at a size it was given before, larger than most screens.
struct OpeningCase {
    std::string_view name;
    // Empty means the window keeps kDefaultSize; 2400x1500 exceeds every size the small-screen run
    // uses.
    std::optional<QSize> given;
};

const OpeningCase kOpeningCases[] = {
    {"AtTheDefaultSize", std::nullopt},
    {"AtALargerSizeItWasGiven", QSize(2400, 1500)},
};

class MainWindowOnScreenTest : public MainWindowTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(MainWindowOnScreenTest, OpensWithinTheScreenAndNeverBelowItsMinimum) {
    const QSize wanted = GetParam().given.value_or(MainWindow::kDefaultSize);
    // Resized before showing, so the placement on show has to fit this size to the screen.
    window.resize(wanted);
    ASSERT_NO_FATAL_FAILURE(showActive());
    const QRect available = window.screen()->availableGeometry();
    // Set only when the run was given a screen size; the check confirms that the child process
    // really got that screen.
    if (const std::optional<QSize> asked = askedScreenSize()) {
        ASSERT_EQ(available.size(), *asked);
    }
    const QRect frame = window.frameGeometry();
    // The frame's extra width and height over the client area, which the fit checks below count
    // against the screen.
    const QSize frameExtra = frame.size() - window.size();
    // Describes the placement for each failure message.
    const auto where = [&] {
        return QStringLiteral("window %1x%2 framed at %3,%4 %5x%6 on %7x%8")
            .arg(window.width())
            .arg(window.height())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(available.width())
            .arg(available.height())
            .toStdString();
    };

    EXPECT_GE(window.width(), MainWindow::kMinimumSize.width()) << where();
    EXPECT_GE(window.height(), MainWindow::kMinimumSize.height()) << where();
    // Along each side: where the smallest window fits, the window lies in
    // the screen's area, as large as it was meant to be or as the area;
    // where not, it is the smallest window, its top left corner in the area.
    EXPECT_GE(frame.left(), available.left()) << where();
    EXPECT_GE(frame.top(), available.top()) << where();
    // With the 960x640 minimum the first test finds, an 800x600 screen takes both else branches
    // and must keep 960x640 with its corner inside, while a 1920x1080 one takes both first
    // branches and, in the default case, keeps 1180x760.
    if (MainWindow::kMinimumSize.width() + frameExtra.width() <= available.width()) {
        // QRect's right() and bottom() are the last pixel inside on both rects, so the comparison
        // is exact.
        EXPECT_LE(frame.right(), available.right()) << where();
        EXPECT_TRUE(window.width() == wanted.width() || frame.width() == available.width()) << where();
    } else {
        EXPECT_EQ(window.width(), MainWindow::kMinimumSize.width()) << where();
    }
    if (MainWindow::kMinimumSize.height() + frameExtra.height() <= available.height()) {
        EXPECT_LE(frame.bottom(), available.bottom()) << where();
        EXPECT_TRUE(window.height() == wanted.height() || frame.height() == available.height()) << where();
    } else {
        EXPECT_EQ(window.height(), MainWindow::kMinimumSize.height()) << where();
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowOnScreenTest, ::testing::ValuesIn(kOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same on a large screen, a laptop's, the smallest screen the window
// fits on and one smaller still, each run in a process of its own.
TEST(MainWindowOnSmallScreensTest, OpensWithinEachScreenAndNeverBelowItsMinimum) {
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1024, 640), QSize(800, 600)}) {
        const ScreenSizedRun run = runTestsOnScreen(size, QStringLiteral("*MainWindowOnScreenTest.*"));
        EXPECT_EQ(run.exitCode, 0) << size.width() << "x" << size.height() << "\n" << run.output.toStdString();
        // Both opening cases must have run and passed; an exit code of 0 alone would also accept a
        // filter that matched nothing, and this count must follow kOpeningCases.
        EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << run.output.toStdString();
    }
}

}  // namespace
}  // namespace rendivo::test

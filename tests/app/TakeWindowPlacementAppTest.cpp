// The built application on a private X server under a real window manager
// (openbox): the user moves and sizes the main window through the window
// manager, records a take during which another program opens a window, and
// after the stop the main window is back where the user left it, not where
// the window manager would place a new window beside the other one.
//
// A presenter's takes with the settings window open, under openbox or with
// no window manager: a second launch during a take shows none of the
// windows the take hid and leaves the keys with the program the presenter
// types into; after each take the windows are back where they were and the
// main window, not the settings window, has the keys.

#include "app/AppTakeSupport.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo::test {
namespace {

TEST(TakeWindowPlacementAppTest, TheMainWindowComesBackWhereTheUserLeftIt) {
    RunningApp app;
    PrivateWindowManager manager;
    if (const QString why = openDisplay(app, &manager); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_FALSE(HasFailure());
    app.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
    });
    WindowManagerClient x(app.display().name());
    ASSERT_TRUE(x.ok());

    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    // Its first frame painted: the window no longer fits itself to the screen.
    app.waitForStill();
    x.moveResize(window, QPoint(40, 40), QSize(1300, 800));
    ASSERT_TRUE(RunningApp::waitFor(
        [&] {
            return x.frameGeometry(window).topLeft() == QPoint(40, 40) && x.geometry(window).size() == QSize(1300, 800);
        },
        30000))
        << "the window manager did not move the window; it is at " << describe(x.frameGeometry(window));
    const QRect before = x.frameGeometry(window);
    ASSERT_TRUE(openNewRecording(app, run, window)) << app.output(run).toStdString();
    app.saveScreenshot(QStringLiteral("take-window-placement-before"));

    app.pressKeys(window, {XKB_KEY_Return});
    ASSERT_TRUE(waitUntilRecording(app)) << app.output(run).toStdString();
    ASSERT_TRUE(RunningApp::waitFor([&] { return !x.isViewable(window); }, 30000)) << "the take left the window";
    const xcb_window_t other = x.createWindow(QSize(900, 600), "Terminal");
    ASSERT_TRUE(RunningApp::waitFor([&] { return x.isViewable(other) && x.isFramed(other); }, 30000));
    RunningApp::settle(500);
    app.saveScreenshot(QStringLiteral("take-window-placement-during"));

    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
    ASSERT_TRUE(RunningApp::waitFor([&] { return onlyProjectStatus(app) == QStringLiteral("ready"); }, 60000))
        << app.output(run).toStdString();
    const bool cameBack =
        RunningApp::waitFor([&] { return x.isViewable(window) && x.frameGeometry(window) == before; }, 60000);
    app.waitForStill();
    app.saveScreenshot(QStringLiteral("take-window-placement-after"));
    EXPECT_TRUE(cameBack) << "hidden at " << describe(before) << ", back at " << describe(x.frameGeometry(window))
                          << (x.isViewable(window) ? "" : " (not on show)");
    EXPECT_EQ(run.state(), QProcess::Running) << app.output(run).toStdString();
}

struct HandOverCase {
    std::string_view name;
    bool windowManager;
    // The settings window took the keys after 3 of 12 takes: several
    // takes in a row, each checked.
    int takes;
};

constexpr HandOverCase kHandOverCases[] = {
    {.name = "UnderAWindowManager", .windowManager = true, .takes = 4},
    {.name = "WithoutAWindowManager", .windowManager = false, .takes = 2},
};

void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

// Where the presenter left the two windows (their frames' top left).
constexpr QPoint kMainAt(599, 230);
constexpr QPoint kSettingsAt(40, 60);

class TakeHandOverAppTest : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(TakeHandOverAppTest, ASecondLaunchDuringATakeLeavesTheScreenAndTheKeys) {
    const HandOverCase& c = GetParam();
    RunningApp app;
    PrivateWindowManager manager;
    if (const QString why = openDisplay(app, c.windowManager ? &manager : nullptr); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_FALSE(HasFailure());
    app.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
    });
    WindowManagerClient x(app.display().name());
    ASSERT_TRUE(x.ok());
    const QString shotPrefix = QStringLiteral("take-hand-over-") + QString::fromLatin1(c.name.data(), c.name.size());

    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    app.waitForStill();
    x.move(window, kMainAt);
    ASSERT_TRUE(RunningApp::waitFor([&] { return x.frameGeometry(window).topLeft() == kMainAt; }, 30000))
        << "the main window was not moved; it is at " << describe(x.frameGeometry(window));
    app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_comma});
    const xcb_window_t settings = waitForTitledWindow(app, run, QStringLiteral("Settings"), 60000);
    ASSERT_NE(settings, 0u) << app.output(run).toStdString();
    app.waitForStill();
    x.move(settings, kSettingsAt);
    ASSERT_TRUE(RunningApp::waitFor([&] { return x.frameGeometry(settings).topLeft() == kSettingsAt; }, 30000))
        << "the settings window was not moved; it is at " << describe(x.frameGeometry(settings));
    const QRect mainBefore = x.frameGeometry(window);
    const QRect settingsBefore = x.frameGeometry(settings);
    // The program the presenter types into during the takes.
    const xcb_window_t terminal = x.createWindow(QSize(700, 400), "Terminal");
    ASSERT_TRUE(RunningApp::waitFor([&] { return x.isViewable(terminal); }, 30000));

    const auto count = [&](const QByteArray& line) { return int(app.output(run).count(line)); };
    for (int take = 1; take <= c.takes; ++take) {
        SCOPED_TRACE(::testing::Message() << "take " << take);
        // The start/stop shortcut opens New Recording and brings the main
        // window to the front with the keys.
        const int listed = count("Capture sources listed: ");
        app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
        ASSERT_TRUE(RunningApp::waitFor([&] { return count("Capture sources listed: ") > listed; }, 60000))
            << app.output(run).toStdString();
        ASSERT_TRUE(RunningApp::waitFor([&] { return x.inputFocus() == window; }, 30000))
            << "the shortcut left the keys with " << x.inputFocus();
        app.waitForStill();
        app.pressKeys(window, {XKB_KEY_Return});
        ASSERT_TRUE(RunningApp::waitFor(
            [&] { return count("Recording started") >= take && !x.isViewable(window) && !x.isViewable(settings); },
            120000))
            << "the take did not start or left a window on show\n"
            << app.output(run).toStdString();

        x.focus(terminal);
        ASSERT_TRUE(RunningApp::waitFor([&] { return x.inputFocus() == terminal; }, 30000));
        QProcess& second = app.launch();
        ASSERT_TRUE(app.waitForExit(second)) << "the second launch did not end";
        EXPECT_EQ(second.exitCode(), 0) << app.output(second).toStdString();
        // The activation ran before the second launch was answered; the
        // toolkit may still map or focus a window afterwards.
        const bool disturbed = RunningApp::waitFor(
            [&] { return x.isViewable(window) || x.isViewable(settings) || x.inputFocus() != terminal; }, 2000);
        if (take == 1)
            app.saveScreenshot(shotPrefix + QStringLiteral("-second-launch"));
        EXPECT_FALSE(disturbed) << "main window " << (x.isViewable(window) ? "on show" : "hidden")
                                << ", settings window " << (x.isViewable(settings) ? "on show" : "hidden")
                                << ", the keys with " << x.inputFocus() << " (the terminal is " << terminal << ")";

        app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
        ASSERT_TRUE(RunningApp::waitFor([&] { return count("Recording finished") >= take; }, 120000))
            << app.output(run).toStdString();
        const bool back = RunningApp::waitFor(
            [&] {
                return x.isViewable(window) && x.isViewable(settings) && x.frameGeometry(window) == mainBefore &&
                       x.frameGeometry(settings) == settingsBefore;
            },
            60000);
        EXPECT_TRUE(back) << "main window hidden at " << describe(mainBefore) << ", back at "
                          << describe(x.frameGeometry(window)) << "; settings window hidden at "
                          << describe(settingsBefore) << ", back at " << describe(x.frameGeometry(settings));
        // The keys go to the main window, and stay there: a late request of
        // the settings window would take them afterwards.
        const bool mainHasKeys = RunningApp::waitFor([&] { return x.inputFocus() == window; }, 30000);
        const bool keysMoved = mainHasKeys && RunningApp::waitFor([&] { return x.inputFocus() != window; }, 1000);
        if (take == 1) {
            app.waitForStill();
            app.saveScreenshot(shotPrefix + QStringLiteral("-after"));
        }
        EXPECT_TRUE(mainHasKeys && !keysMoved)
            << "the keys are with " << x.inputFocus() << "; the main window is " << window << ", the settings window "
            << settings;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(run.state(), QProcess::Running) << app.output(run).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeHandOverAppTest, ::testing::ValuesIn(kHandOverCases),
                         [](const ::testing::TestParamInfo<HandOverCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rendivo::test

// The built application on a private X server under a real window manager
// (openbox): the user moves and sizes the main window through the window
// manager, records a take during which another program opens a window, and
// after the stop the main window is back where the user left it, not where
// the window manager would place a new window beside the other one.

#include "app/AppTakeSupport.h"
#include "platform/PrivateWindowManager.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

TEST(TakeWindowPlacementAppTest, TheMainWindowComesBackWhereTheUserLeftIt) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    PrivateWindowManager manager;
    if (const QString why = manager.start(app.display().name()); !why.isEmpty())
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

}  // namespace
}  // namespace rendivo::test

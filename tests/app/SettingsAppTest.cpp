// The settings window of the built application on a private X server: Ctrl+,
// opens it, and Ctrl+Tab moves through its pages.
#include "RunningApp.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

TEST(SettingsApp, ControlCommaOpensTheSettingsWindowWithItsPages) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    app.waitForStill();

    app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_comma});
    // Qt adds the application's display name to the titles of other windows.
    const xcb_window_t settings = app.waitForWindow(run, QStringLiteral("Settings \u2014 Rendivo"));
    ASSERT_NE(settings, 0u) << app.output(run).toStdString();
    const QImage recording = app.waitForStill();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("settings-recording")).isEmpty());

    // Recording → Effects → Export → Storage → Shortcuts, then Assistant → Presets.
    for (int page = 0; page < 4; ++page)
        app.pressKeys(settings, {XKB_KEY_Control_L, XKB_KEY_Tab});
    const QImage shortcuts = app.waitForChange(recording);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("settings-shortcuts")).isEmpty());
    for (int page = 0; page < 2; ++page)
        app.pressKeys(settings, {XKB_KEY_Control_L, XKB_KEY_Tab});
    app.waitForChange(shortcuts);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("settings-presets")).isEmpty());

    app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_q});
    EXPECT_TRUE(app.waitForExit(run));
}

}  // namespace
}  // namespace rendivo::test

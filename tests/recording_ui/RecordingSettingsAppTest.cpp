// The built application on a private X server: the New Recording screen's
// "Recording Settings" opened from the keyboard, for a screenshot of the
// whole form.

#include "app/AppTakeSupport.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

TEST(RecordingSettingsAppTest, RecordingSettingsOpenFromTheKeyboard) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
        d.draftScript.text = QStringLiteral("[CHAPTER: Name]\nWelcome to the tour.");
    });
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(openNewRecording(app, run, window)) << app.output(run).toStdString();
    const QImage collapsed = app.waitForStill();

    // The group's title is the form's last stop on the way round: Shift+Tab
    // reaches it, Space opens it, Page Down scrolls down to its rows.
    app.pressKeys(window, {XKB_KEY_Shift_L, XKB_KEY_Tab});
    app.pressKeys(window, {XKB_KEY_space});
    const QImage opened = app.waitForChange(collapsed);
    EXPECT_NE(opened, collapsed) << "the settings group opened";
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("new-recording-settings")).isEmpty());
    app.pressKeys(window, {XKB_KEY_Next});
    app.pressKeys(window, {XKB_KEY_Next});
    app.waitForChange(opened, 10000);  // scrolled
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("new-recording-settings-rows")).isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test

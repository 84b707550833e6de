// The built application on a private X server: the hand settings popover
// opened over the New Recording screen (this system has no hand tracking,
// so it shows the disabled calibration), saved as a screenshot.

#include "FormFixture.h"

#include "app/MainWindow.h"
#include "app/RunningApp.h"
#include "platform/TfliteHandPoseDetector.h"
#include "recording_ui/NewRecordingView.h"
#include "support/AsyncTestSupport.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace rendivo::test {
namespace {

// Where the "Hand Settings" button sits in a main window of `size` showing
// the New Recording screen: the same window laid out here, with the same
// lists a display-only X server gives (one display, no camera).
std::optional<QPoint> handSettingsButtonIn(QSize size) {
    AppFixture fixture;
    fixture.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
    });
    fixture.parts.content.setSnapshot(ShareableContentSnapshot{{shareableDisplay(1, QRectF(QPointF(), size))}, {}, {}});
    fixture.parts.content.setScreens({shareableScreen(1, QStringLiteral("Screen"), QRectF(QPointF(), size))});
    fixture.build();
    RouteScreens screens;
    // Laid out as the application lays it out: whether hand controls are
    // offered changes the row the button sits in.
    const HandControlsSupport support = HandControlsSupport::of(
        TfliteHandPoseDetector(TfliteHandPoseDetector::defaultModelFolder()).availability());
    screens.newRecording = [support](AppModel& model) { return new NewRecordingView(model, support); };
    MainWindow window(*fixture.model, fixture.desktop, std::move(screens));
    window.resize(size);
    window.show();
    fixture.model->setRoute(AppRoute::newRecording());
    QAbstractButton* button = nullptr;
    processEventsUntil(
        [&] {
            button = window.findChild<QAbstractButton*>(QStringLiteral("handSettings"));
            return button && button->isVisible();
        },
        std::chrono::seconds(10));
    if (!button || !button->isVisible())
        return std::nullopt;
    QCoreApplication::processEvents();
    return button->mapTo(&window, button->rect().center());
}

TEST(HandSettingsAppTest, PopoverOverTheNewRecordingScreen) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
    });
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    RunningApp::settle(1000);
    app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_n});
    // The screen lists devices and sources first.
    RunningApp::settle(2500);

    const QImage before = app.screenshot();
    const std::optional<QPoint> button = handSettingsButtonIn(app.geometry(window).size());
    ASSERT_TRUE(button.has_value());
    app.clickAt(window, *button);
    RunningApp::settle(1500);
    const QImage after = app.screenshot();
    // The popover covers part of the screen above (or below) the button.
    EXPECT_NE(before, after);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("new-recording-hand-settings")).isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test

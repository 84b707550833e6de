// The built application on a private X server: a take of the display
// switched to annotate mode with the bar's mode chip, the palette at the top
// of the display, a stroke drawn over the overlay with the mouse, the
// annotate shortcut back to interact mode, and the stroke in the take's
// "annotations.json" after the stop shortcut.

#include "app/AppTakeSupport.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <xcb/xtest.h>

namespace rendivo::test {
namespace {

class AnnotatedTakeAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        app.presetSettings([](AppSettingsData& d) {
            d.hasCompletedOnboarding = true;
            d.cameraEnabledByDefault = false;
        });
    }

    QString projectFolder() const {
        QDirIterator found(app.libraryPath() + QStringLiteral("/Projects"), {QStringLiteral("project.json")},
                           QDir::Files, QDirIterator::Subdirectories);
        return found.hasNext() ? QFileInfo(found.next()).absolutePath() : QString();
    }
    QJsonObject projectFile(const char* name) const {
        QFile file(projectFolder() + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void clickAtRoot(int x, int y) {
        fake(XCB_MOTION_NOTIFY, 0, x, y);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }
    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
        XTestDisplay& display = app.display();
        xcb_test_fake_input(display.connection(), type, detail, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? display.root() : XCB_NONE, int16_t(x), int16_t(y), 0);
        display.sync();
    }

    RunningApp app;
};

TEST_F(AnnotatedTakeAppTest, AStrokeDrawnInAnnotateModeIsSavedWithTheTake) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(openNewRecording(app, run, window)) << app.output(run).toStdString();
    app.pressKeys(window, {XKB_KEY_Return});
    ASSERT_TRUE(RunningApp::waitFor(
        [&] { return projectFile("project.json").value(QStringLiteral("status")).toString() == "recording"; },
        120000))
        << app.output(run).toStdString();
    // The countdown ends with the bar.
    xcb_window_t bar = 0;
    ASSERT_TRUE(RunningApp::waitFor(
        [&] {
            bar = app.waitForWindow(run, QStringLiteral("Recording — Rendivo"), 0);
            if (!bar)
                bar = app.waitForWindow(run, QStringLiteral("Recording"), 0);
            return bar != 0;
        },
        60000))
        << app.output(run).toStdString();
    RunningApp::settle(1500);

    // The bar's mode chip: the bar sits centred at the bottom of the
    // display, the chip after the timer; the overlay lets the click through.
    clickAtRoot(849, 990);
    // Without a compositing manager the overlay shows the screen without our
    // windows under its marks: here the bare black desktop, with the palette
    // the only thing near the top. A loaded machine may take a while to
    // show it, so the screen is read until the palette is there.
    QRect palette;
    bool grabbed = false;
    const auto findPalette = [&] {
        const QImage annotating = grabScreen(app.display().connection(), app.display().root());
        grabbed = !annotating.isNull();
        palette = QRect();
        for (int y = 0; grabbed && y < 120; ++y)
            for (int x = 0; x < annotating.width(); ++x)
                if ((annotating.pixel(x, y) & 0xffffff) != 0)
                    palette |= QRect(x, y, 1, 1);
        return !palette.isEmpty();
    };
    RunningApp::waitFor(findPalette, 30000);
    // Once it shows, a moment for it to finish painting before it is measured.
    RunningApp::settle(300);
    findPalette();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("overlay-annotate")).isEmpty());
    ASSERT_TRUE(grabbed);
    ASSERT_FALSE(palette.isEmpty());
    EXPECT_NEAR(palette.center().x() + 0.5, 960, 2);
    EXPECT_NEAR(palette.top(), 14, 2);

    fake(XCB_MOTION_NOTIFY, 0, 500, 800);
    fake(XCB_BUTTON_PRESS, 1);
    for (int x = 540; x <= 1400; x += 40) {
        fake(XCB_MOTION_NOTIFY, 0, x, 800);
        RunningApp::settle(15);
    }
    fake(XCB_BUTTON_RELEASE, 1);
    RunningApp::settle(700);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("overlay-stroke")).isEmpty());

    app.display().chord({XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_a});
    EXPECT_TRUE(app.waitForOutput(run, "Mode → interact", 20000)) << app.output(run).toStdString();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("overlay-interact")).isEmpty());

    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
    ASSERT_TRUE(RunningApp::waitFor(
        [&] { return projectFile("project.json").value(QStringLiteral("status")).toString() == "ready"; }, 60000))
        << app.output(run).toStdString();
    const QJsonArray items = projectFile("annotations.json").value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 1) << app.output(run).toStdString();
    const QJsonObject stroke = items.first().toObject();
    EXPECT_EQ(stroke.value(QStringLiteral("kind")).toString(), QStringLiteral("pen"));
    const QJsonArray points = stroke.value(QStringLiteral("points")).toArray();
    ASSERT_GE(points.size(), 2);
    EXPECT_NEAR(points.first().toObject().value(QStringLiteral("y")).toDouble(), 800.0 / 1080, 0.01);
}

}  // namespace
}  // namespace rendivo::test

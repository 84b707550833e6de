// The built application on a private X server: during a take of the
// display the whiteboard shortcut opens the board's window on the captured
// screen, a stroke is drawn on it with the mouse and a text typed with the
// text tool, and after the stop shortcut the project holds the board's own
// track and document.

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

class WhiteboardTakeAppTest : public ::testing::Test {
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
    void fakeAt(uint8_t type, uint8_t detail, QPoint at = {}) {
        XTestDisplay& display = app.display();
        xcb_test_fake_input(display.connection(), type, detail, XCB_CURRENT_TIME,
                            type == XCB_MOTION_NOTIFY ? display.root() : XCB_NONE, int16_t(at.x()), int16_t(at.y()),
                            0);
        display.sync();
    }
    // What ffprobe says of the first video stream: "codec,width,height".
    static QString probeVideo(const QString& path) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                     QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), path});
        if (!probe.waitForFinished(30000))
            return {};
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    }

    RunningApp app;
};

TEST_F(WhiteboardTakeAppTest, TheBoardDrawnDuringATakeIsSavedWithIt) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(openNewRecording(app, run, window)) << app.output(run).toStdString();
    app.pressKeys(window, {XKB_KEY_Return});
    ASSERT_TRUE(RunningApp::waitFor(
        [&] { return projectFile("project.json").value(QStringLiteral("status")).toString() == "recording"; },
        120000))
        << app.output(run).toStdString();
    ASSERT_TRUE(RunningApp::waitFor(
        [&] {
            return app.waitForWindow(run, QStringLiteral("Recording — Rendivo"), 0) != 0 ||
                   app.waitForWindow(run, QStringLiteral("Recording"), 0) != 0;
        },
        60000))
        << app.output(run).toStdString();
    RunningApp::settle(1500);

    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_0});
    xcb_window_t board = 0;
    ASSERT_TRUE(RunningApp::waitFor(
        [&] {
            // Qt adds the application's name to every window title.
            board = app.waitForWindow(run, QStringLiteral("Whiteboard — Rendivo"), 0);
            if (!board)
                board = app.waitForWindow(run, QStringLiteral("Whiteboard"), 0);
            return board != 0 && app.isViewable(board);
        },
        20000))
        << app.output(run).toStdString();
    RunningApp::settle(1000);
    // On the captured display (the only one), centred and raised a little.
    const QRect frame = app.geometry(board);
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_NEAR(frame.center().x(), 960, 2);
    EXPECT_LT(frame.center().y(), 540);

    // A stroke across the left of the canvas, with the pen the board starts with.
    const QPoint from = frame.topLeft() + QPoint(300, 300);
    fakeAt(XCB_MOTION_NOTIFY, 0, from);
    fakeAt(XCB_BUTTON_PRESS, 1);
    for (int step = 1; step <= 20; ++step) {
        fakeAt(XCB_MOTION_NOTIFY, 0, from + QPoint(step * 30, step * 12));
        RunningApp::settle(15);
    }
    fakeAt(XCB_BUTTON_RELEASE, 1);
    RunningApp::settle(500);

    // The text tool: the fourth of the toolbar's six tools, right of the
    // close button and a separator.
    app.clickAt(board, QPoint(193, 22));
    RunningApp::settle(500);
    app.clickAt(board, QPoint(400, 600));
    RunningApp::settle(800);
    app.pressKeys(board, {XKB_KEY_Shift_L, XKB_KEY_h});
    app.display().chord({XKB_KEY_i});
    RunningApp::settle(800);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("whiteboard-take")).isEmpty());

    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
    ASSERT_TRUE(RunningApp::waitFor(
        [&] { return projectFile("project.json").value(QStringLiteral("status")).toString() == "ready"; }, 60000))
        << app.output(run).toStdString();

    EXPECT_EQ(probeVideo(projectFolder() + QStringLiteral("/whiteboard.mov")), QStringLiteral("h264,2048,1280"));
    const QJsonObject document = projectFile("whiteboard.json");
    ASSERT_FALSE(document.isEmpty()) << app.output(run).toStdString();
    const QJsonArray strokes = document.value(QStringLiteral("strokes")).toArray();
    ASSERT_EQ(strokes.size(), 1) << QJsonDocument(document).toJson().toStdString();
    const QJsonArray items = document.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 1) << QJsonDocument(document).toJson().toStdString();
    const QJsonObject text =
        items.first().toObject().value(QStringLiteral("text")).toObject().value(QStringLiteral("_0")).toObject();
    EXPECT_EQ(text.value(QStringLiteral("text")).toString(), QStringLiteral("Hi"))
        << QJsonDocument(document).toJson().toStdString();
}

}  // namespace
}  // namespace rendivo::test

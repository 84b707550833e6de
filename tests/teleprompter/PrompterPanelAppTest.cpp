// The built application on a private X server: a take started from New
// Recording with a script, the prompter shown with its shortcut, and the
// take's screen movie, which must not show the panel where it stood.
#include "app/AppTakeSupport.h"

#include <QImage>
#include <QStandardPaths>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <functional>

namespace rendivo::test {
namespace {

// The last picture of `movie`, decoded by the ffmpeg tool; null when it is
// missing or fails.
QImage lastPictureOf(const QString& movie, const QString& picture) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        return {};
    QProcess ffmpeg;
    // Decoded from a second before the end: a picture for every frame of
    // the take costs seconds. Without a known duration the whole movie is.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-sseof"), QStringLiteral("-1"), QStringLiteral("-i"), movie, QStringLiteral("-update"), QStringLiteral("1"),
                                            QStringLiteral("-frames:v"), QStringLiteral("100000"), picture});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

int channelDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST(PrompterPanelAppTest, TheShortcutShowsThePrompterAndTheTakeDoesNotShowIt) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
        d.draftScript.text = QStringLiteral(
            "Welcome to the tour of the new dashboard.\n[CAMERA]\nFirst the numbers of the quarter.\n"
            "[SHOW CHART]\nSales grew in every region.\n[CHAPTER: Outlook]\nNext year we open two offices.\n");
    });
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(openNewRecording(app, run, window)) << app.output(run).toStdString();
    app.pressKeys(window, {XKB_KEY_Return});
    ASSERT_TRUE(waitUntilRecording(app)) << app.output(run).toStdString();
    ASSERT_NE(waitForTitledWindow(app, run, QStringLiteral("Recording"), 60000), 0u) << app.output(run).toStdString();
    RunningApp::settle(1000);
    const QImage before = app.screenshot().convertToFormat(QImage::Format_RGB32);

    // The shortcut (Super+Shift+T) is grabbed on the root window, wherever
    // the focus is.
    app.display().chord({XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_t});
    const xcb_window_t panel = waitForTitledWindow(app, run, QStringLiteral("Teleprompter"), 20000);
    ASSERT_NE(panel, 0u) << app.output(run).toStdString();
    const QRect place = app.geometry(panel);
    ASSERT_FALSE(place.isEmpty());
    // The panel opens at the top centre of the screen.
    EXPECT_NEAR(place.center().x(), before.width() / 2, 2);
    // Where the panel's pixels differ plainly from what lay under it.
    const QRect inside = place.adjusted(8, 8, -8, -8) & before.rect();
    const auto standingOut = [&](const QImage& shown, const std::function<void(QPoint)>& each) {
        int count = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (channelDistance(shown.pixel(x, y), before.pixel(x, y)) < 90)
                    continue;
                ++count;
                if (each)
                    each(QPoint(x, y));
            }
        }
        return count;
    };
    // The card drawn: the screen read until the panel stands out (the bar's
    // recording dot pulses, so the screen as a whole is never still), and a
    // moment for it to finish painting.
    RunningApp::waitFor(
        [&] {
            return standingOut(app.screenshot().convertToFormat(QImage::Format_RGB32), {}) >
                   inside.width() * inside.height() / 4;
        },
        20000);
    RunningApp::settle(300);
    const QString shot = app.saveScreenshot(QStringLiteral("prompter-panel"));
    ASSERT_FALSE(shot.isEmpty());
    const QImage shown = QImage(shot).convertToFormat(QImage::Format_RGB32);
    RunningApp::settle(2000);  // the take records with the panel on screen

    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
    ASSERT_TRUE(RunningApp::waitFor([&] { return onlyProjectStatus(app) == QStringLiteral("ready"); }, 60000))
        << app.output(run).toStdString();
    EXPECT_FALSE(app.isViewable(panel));

    // Kept beside the screenshots, for a look.
    const QImage recorded = lastPictureOf(onlyProjectFolder(app) + QStringLiteral("/screen.mov"),
                                          QFileInfo(shot).dir().filePath(QStringLiteral("prompter-panel-recorded.png")));
    ASSERT_FALSE(recorded.isNull());
    ASSERT_EQ(recorded.size(), before.size());
    // Where the panel's pixels differ plainly from what lay under it, the
    // recorded picture is nearer to what lay under it.
    int showingThePanel = 0;
    const int telling = standingOut(shown, [&](QPoint at) {
        const QRgb got = recorded.pixel(at);
        if (channelDistance(got, shown.pixel(at)) < channelDistance(got, before.pixel(at)))
            ++showingThePanel;
    });
    ASSERT_GT(telling, inside.width() * inside.height() / 4) << "the panel stands out from what lies under it";
    EXPECT_LT(showingThePanel, telling / 50) << showingThePanel << " of " << telling << " pixels show the panel";
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test

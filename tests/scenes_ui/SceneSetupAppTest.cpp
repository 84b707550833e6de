// The built application on a private X server: New Recording's "Set Up…"
// in the Scenes row, the sheet filled with the starter set and closed with
// "Done", and a take started from there in scene 1 that Alt+2 switches to
// the second scene.
#include "app/AppTakeSupport.h"

#include <QJsonArray>
#include <QSettings>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Places in the default windows with the default fonts: "Set Up…" at the
// right of New Recording's Scenes row, and in the sheet "Use Starter Set"
// under the empty list and the first row of the list.
constexpr QPoint kSetUpScenes{435, 322};
constexpr QPoint kUseStarterSet{175, 406};
constexpr QPoint kFirstSceneRow{125, 64};

// The scene names the settings hold, in order, read from a copy so that
// nothing is written into the running application's store.
QStringList storedSceneNames(const RunningApp& app) {
    const QString copy = app.homePath() + QStringLiteral("/settings-copy.conf");
    QFile::remove(copy);
    QFile::copy(app.settingsPath(), copy);
    QSettings store(copy, QSettings::IniFormat);
    AppSettings settings(store);
    QStringList names;
    for (const RecordingScene& scene : settings.data().scenes)
        names << scene.name;
    return names;
}

TEST(SceneSetupAppTest, TheStarterSetFromNewRecordingDrivesTheTake) {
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
    ASSERT_TRUE(openNewRecording(app, run, window)) << app.output(run).toStdString();
    app.waitForStill();
    app.saveScreenshot(QStringLiteral("scenes-new-recording-before"));

    app.clickAt(window, kSetUpScenes);
    const xcb_window_t sheet = waitForTitledWindow(app, run, QStringLiteral("Scenes"), 20000);
    ASSERT_NE(sheet, 0u) << app.output(run).toStdString();
    const QImage empty = app.waitForStill();
    app.saveScreenshot(QStringLiteral("scenes-sheet-empty"));
    app.clickAt(sheet, kUseStarterSet);
    app.waitForChange(empty);  // the list filled
    app.clickAt(sheet, kFirstSceneRow);
    RunningApp::settle(800);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("scenes-sheet-starter-set")).isEmpty());

    // "Done" is the default button.
    app.pressKeys(sheet, {XKB_KEY_Return});
    ASSERT_TRUE(RunningApp::waitFor([&] { return !app.isViewable(sheet); }, 10000));
    app.waitForStill();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("scenes-new-recording-after")).isEmpty());

    app.pressKeys(window, {XKB_KEY_Return});
    ASSERT_TRUE(waitUntilRecording(app)) << app.output(run).toStdString();
    // The take's start keeps its scenes as the defaults of the next one.
    EXPECT_EQ(storedSceneNames(app), (QStringList{QStringLiteral("Screen"), QStringLiteral("Screen + Camera"),
                                                  QStringLiteral("Whiteboard"), QStringLiteral("Camera")}));
    ASSERT_NE(waitForTitledWindow(app, run, QStringLiteral("Recording"), 60000), 0u) << app.output(run).toStdString();
    ASSERT_TRUE(app.waitForOutput(run, "Scene 1 at ", 20000))
        << app.output(run).toStdString();
    RunningApp::settle(1000);
    app.saveScreenshot(QStringLiteral("scenes-take-scene-1"));

    // Scene shortcuts are grabbed on the root window, wherever the focus is.
    app.display().chord({XKB_KEY_Alt_L, XKB_KEY_2});
    ASSERT_TRUE(app.waitForOutput(run, "Scene 2 at ", 20000))
        << app.output(run).toStdString();
    RunningApp::settle(600);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("scenes-take-scene-2")).isEmpty());

    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
    ASSERT_TRUE(RunningApp::waitFor([&] { return onlyProjectStatus(app) == QStringLiteral("ready"); }, 60000))
        << app.output(run).toStdString();
    QList<int> numbers;
    for (const QJsonValue& change :
         onlyProjectFile(app, QStringLiteral("events.json")).value(QStringLiteral("sceneChanges")).toArray())
        numbers << change.toObject().value(QStringLiteral("number")).toInt();
    EXPECT_EQ(numbers, (QList<int>{1, 2}));
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test

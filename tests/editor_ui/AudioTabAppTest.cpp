// The built application showing the Audio tab of a take with a microphone
// and system audio, ducking on, on a private X server.
#include "app/RunningApp.h"

#include "projectfixture/ProjectFixture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

// Where things lie in the default window with the default fonts: the first
// card of the library's grid and the inspector's Audio tab.
constexpr int kAudioTabCardX = 360;
constexpr int kAudioTabCardY = 200;
constexpr int kAudioTabX = 919;
constexpr int kAudioTabY = 84;

TEST(AudioTabAppTest, ShowsTheAudioTabOfATakeThatDucks) {
    RunningApp app;
    if (const QString why = app.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
    const QString folder = app.libraryPath() + QStringLiteral("/Projects/Narrated");
    TakeLayout layout;
    layout.size = QSize(640, 360);
    layout.duration = 4;
    layout.codec = VideoCodec::H264;
    ToneLayout voice;
    voice.silences = {TimeRange{1.2, 2.0}};
    layout.microphone = voice;
    ToneLayout music;
    music.frequencyHz = 330;
    music.levelDb = -18;
    layout.systemAudio = music;
    RecordingProject project = writeProject(folder, layout);
    project.name = QStringLiteral("Narrated");
    project.edit.audio.ducking.enabled = true;
    saveProject(folder, project);

    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    RunningApp::settle(2500);
    app.clickAt(window, QPoint(kAudioTabCardX, kAudioTabCardY));
    ASSERT_TRUE(app.waitForOutput(run, "Editor loaded Narrated", 30000))
        << app.output(run).toStdString();
    RunningApp::settle(1500);  // the waveforms and the mix plan
    const QImage video = app.screenshot();
    app.clickAt(window, QPoint(kAudioTabX, kAudioTabY));
    EXPECT_NE(app.waitForChange(video), video) << "the inspector changed to the Audio tab";
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("audio-tab-ducking")).isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test

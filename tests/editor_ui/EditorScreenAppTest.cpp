// The built application opening a take from its library on a private X
// server, as a new user would: the editor with the take's picture, playing
// for a second, and an export through the sheets into the library's
// "Exports" folder that ffprobe reads back at the take's length. The take has
// a microphone and system audio, so the timeline shows both audio lanes.
#include "app/RunningApp.h"

#include "platform/MovieProbe.h"
#include "projectfixture/ProjectFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

namespace rendivo::test {
namespace {

constexpr double kTakeSeconds = 3;
// Where things lie in the default window with the default fonts: the first
// card of the library's grid, and the editor's toolbar with Export last.
constexpr int kCardX = 360;
constexpr int kCardY = 200;
constexpr int kToolbarY = 38;
constexpr int kExportFromRight = 56;
// The transport bar's play button, under the preview of the default window.
constexpr int kPlayButtonX = 67;
constexpr int kPlayButtonY = 509;
// The pause banner's "Review" button, above the preview.
constexpr int kReviewX = 660;
constexpr int kBannerY = 80;

class EditorScreenAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
        const QString folder = app.libraryPath() + QStringLiteral("/Projects/Lesson");
        TakeLayout layout;
        layout.size = QSize(640, 360);
        layout.duration = kTakeSeconds;
        layout.codec = VideoCodec::H264;
        layout.camera = true;
        // A pause long enough for the analysis to suggest removing it.
        ToneLayout tone;
        tone.silences = {TimeRange{0.6, 2.6}};
        layout.microphone = tone;
        ToneLayout systemAudio;
        systemAudio.frequencyHz = 330;
        systemAudio.levelDb = -18;
        layout.systemAudio = systemAudio;
        RecordingProject project = writeProject(folder, layout);
        project.name = QStringLiteral("Lesson");
        CaptionTrack captions;
        CaptionSegment line;
        line.id = QUuid::createUuid();
        line.start = 0;
        line.end = kTakeSeconds;
        line.text = QStringLiteral("Welcome to the tour");
        captions.segments.push_back(line);
        project.captions = captions;
        project.edit.captions.enabled = true;
        ZoomMarker zoom;
        zoom.id = QUuid::createUuid();
        zoom.time = 1.5;
        zoom.center = NormalizedPoint{0.3, 0.3};
        project.zoomMarkers.push_back(zoom);
        saveProject(folder, project);
    }

    // The one mp4 in the library's "Exports" folder, once the export moved it there.
    QString exportedMovie() const {
        const QDir exports(app.libraryPath() + QStringLiteral("/Exports"));
        const QStringList movies = exports.entryList({QStringLiteral("*.mp4")}, QDir::Files);
        return movies.size() == 1 ? exports.filePath(movies[0]) : QString();
    }

    RunningApp app;
};

TEST_F(EditorScreenAppTest, OpensFromTheLibraryPlaysAndExports) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    // The library scan (logged) lists the take, and the grid shows its card.
    ASSERT_TRUE(app.waitForOutput(run, "Loaded 1 projects from ", 30000)) << app.output(run).toStdString();
    app.waitForStill();
    app.saveScreenshot(QStringLiteral("e41a-home"));

    // The take's card, first in the grid right of the sidebar.
    app.clickAt(window, QPoint(kCardX, kCardY));
    app.waitForOutput(run, "Editor loaded Lesson", 30000);
    // Loaded with its first frame; then both audio lanes get their
    // waveforms (each logged), and the screen is drawn.
    RunningApp::waitFor(
        [&] {
            const QByteArray output = app.output(run);
            return output.mid(output.indexOf("Editor loaded Lesson")).count("Waveform ") >= 2;
        },
        30000);
    app.waitForStill();
    const QString opened = app.saveScreenshot(QStringLiteral("e41a-editor"));
    ASSERT_FALSE(opened.isEmpty());
    ASSERT_TRUE(app.output(run).contains("Editor loaded Lesson")) << app.output(run).toStdString();

    // The analysis has found the pause: its banner shows above the preview.
    ASSERT_TRUE(app.waitForOutput(run, "Suggestions: ", 30000))
        << app.output(run).toStdString();
    const QImage banner = app.waitForStill();
    app.saveScreenshot(QStringLiteral("e56-banner"));
    // "Review" at the banner's right end switches the inspector to Suggestions.
    app.clickAt(window, QPoint(kReviewX, kBannerY));
    app.waitForChange(banner);
    app.saveScreenshot(QStringLiteral("e56-suggestions"));

    app.pressKeys(window, {XKB_KEY_space});
    RunningApp::settle(1000);
    app.pressKeys(window, {XKB_KEY_space});
    app.waitForStill();
    const QString played = app.saveScreenshot(QStringLiteral("e41a-editor-played"));
    ASSERT_FALSE(played.isEmpty());
    EXPECT_NE(QImage(opened), QImage(played)) << "the playhead moved";

    // The play button clicked while playing pauses where playback is; it
    // never starts again from the beginning.
    app.clickAt(window, QPoint(kPlayButtonX, kPlayButtonY));
    RunningApp::settle(1000);
    app.clickAt(window, QPoint(kPlayButtonX, kPlayButtonY));
    const QImage paused = app.waitForStill();
    RunningApp::settle(700);
    EXPECT_EQ(paused, app.screenshot()) << "a click on the button while playing pauses";
    EXPECT_NE(paused, QImage(played)) << "the click before it played";

    // Export, then the sheet's "Export…" and the save dialog, both by Return
    // (the toolkit names each window after the application too).
    app.clickAt(window, QPoint(app.geometry(window).width() - kExportFromRight, kToolbarY));
    const xcb_window_t options = app.waitForWindow(run, QStringLiteral("Export — Rendivo"), 20000);
    ASSERT_NE(options, 0u) << app.output(run).toStdString();
    app.pressKeys(options, {XKB_KEY_Return});
    const xcb_window_t dialog = app.waitForWindow(run, QStringLiteral("Export Tutorial — Rendivo"), 20000);
    ASSERT_NE(dialog, 0u) << app.output(run).toStdString();
    RunningApp::settle(500);
    app.pressKeys(dialog, {XKB_KEY_Return});
    RunningApp::settle(150);
    app.saveScreenshot(QStringLiteral("e56-exporting"));

    ASSERT_TRUE(RunningApp::waitFor([&] { return !exportedMovie().isEmpty(); }, 120000))
        << app.output(run).toStdString();
    app.waitForStill();
    app.saveScreenshot(QStringLiteral("e41a-exported"));
    const std::optional<double> end = ffprobeTrackEnd(exportedMovie(), true);
    ASSERT_TRUE(end) << "ffprobe reads " << exportedMovie().toStdString();
    EXPECT_NEAR(*end, kTakeSeconds, 0.1);
    EXPECT_EQ(run.state(), QProcess::Running);
}

}  // namespace
}  // namespace rendivo::test

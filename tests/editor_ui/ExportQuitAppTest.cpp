// The built application quit while it exports, as a user and a session
// end it: Ctrl+Q over the export's sheet asks, "Continue Exporting" leaves
// the export running and "Stop Export and Quit" ends the program once the
// export has stopped; SIGTERM stops the export without asking. Either way
// no unfinished movie is left in Exports/ and the project is as before.
// The take is long enough that its export outlasts every step here; only
// the test of an export that ends while the question is up waits for the
// export to finish, with a take of its own, short enough to end soon.
#include "EditorAppSupport.h"

#include "model/RecordingProject.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "projectfixture/ProjectFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace rendivo::test {
namespace {

// The tests stop the export themselves, so the take is long enough that its
// export outlasts every wait of a test here (about 170 s from the export's
// start) on free cores: the sanitized build exports some 26 frames a second
// on a loaded machine and the release build some 105, a few times less than
// the 14,400 and 90,000 frames here ask for that long. Its movie holds one
// frame a second, a thirtieth of what the export makes of it: the export's
// work is set by its own 30 frames a second at the take's size, the writing
// of the take by the take's rate, and the long take costs the suite little.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kTakeSeconds = 480;
#else
constexpr double kTakeSeconds = 3000;
#endif
constexpr int kTakeFrameRate = 1;
// The editor's toolbar with Export last, in the default window.
constexpr int kToolbarY = 38;
constexpr int kExportFromRight = 56;

class ExportQuitAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
        const QString take = writtenTake(takeSeconds);
        QDir().mkpath(projectFolder());
        for (const QString& name : QDir(take).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(take + QLatin1Char('/') + name, projectFolder() + QLatin1Char('/') + name))
                << name.toStdString();
    }

    // The take of that length, written once for the program's tests and
    // copied into each test's library: writing it takes longer than a test's
    // own steps.
    static QString writtenTake(double seconds) {
        static TempDir folder;
        static const bool removedAtEnd = (removeAtProgramEnd(folder.path()), true);
        (void)removedAtEnd;
        const QString take = folder.filePath(QString::number(seconds));
        if (!QFileInfo::exists(take + QStringLiteral("/project.json"))) {
            TakeLayout layout;
            layout.size = QSize(1280, 720);
            layout.duration = seconds;
            layout.codec = VideoCodec::H264;
            layout.frameRate = kTakeFrameRate;
            RecordingProject project = writeProject(take, layout);
            project.name = QStringLiteral("Lesson");
            project.edit.exportSettings.frameRate = ExportFrameRate::fps30;
            saveProject(take, project);
        }
        return take;
    }

    QString projectFolder() const { return app.libraryPath() + QStringLiteral("/Projects/Lesson"); }
    QString exportsFolder() const { return app.libraryPath() + QStringLiteral("/Exports"); }

    // Every file of the exports folder, hidden ones too.
    QStringList exportFiles() const {
        return QDir(exportsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The project folder's files and what "project.json" says.
    std::pair<QStringList, QByteArray> projectState() const {
        QFile file(projectFolder() + QStringLiteral("/project.json"));
        file.open(QIODevice::ReadOnly);
        return {QDir(projectFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), file.readAll()};
    }

    // Opens the take and exports it through the sheets into Exports/;
    // answers the export's progress sheet once the export is writing.
    xcb_window_t startExport(QProcess& run) {
        const xcb_window_t window = openFirstTake(app, run, QStringLiteral("Lesson"));
        if (window == 0)
            return 0;
        app.clickAt(window, QPoint(app.geometry(window).width() - kExportFromRight, kToolbarY));
        const xcb_window_t options = app.waitForWindow(run, QStringLiteral("Export — Rendivo"), 20000);
        if (options == 0) {
            ADD_FAILURE() << "no export options: " << app.output(run).toStdString();
            return 0;
        }
        app.pressKeys(options, {XKB_KEY_Return});
        const xcb_window_t dialog = app.waitForWindow(run, QStringLiteral("Export Tutorial — Rendivo"), 20000);
        if (dialog == 0) {
            ADD_FAILURE() << "no save dialog: " << app.output(run).toStdString();
            return 0;
        }
        RunningApp::settle(500);
        app.pressKeys(dialog, {XKB_KEY_Return});
        if (!app.waitForOutput(run, "Export started", 30000)) {
            ADD_FAILURE() << "the export did not start: " << app.output(run).toStdString();
            return 0;
        }
        const xcb_window_t sheet = app.waitForWindow(run, QStringLiteral("Export — Rendivo"), 20000);
        if (sheet == 0)
            ADD_FAILURE() << "no progress sheet: " << app.output(run).toStdString();
        return sheet;
    }

    // Ctrl+Q over the sheet; answers the question that comes up.
    xcb_window_t quitOver(QProcess& run, xcb_window_t sheet) {
        app.pressKeys(sheet, {XKB_KEY_Control_L, XKB_KEY_q});
        const xcb_window_t alert = app.waitForWindow(run, QStringLiteral("Quit Rendivo"), 20000);
        if (alert == 0 && exportFinished(run))
            ADD_FAILURE() << "Ctrl+Q did not ask: " << tooShort();
        else
            EXPECT_NE(alert, 0u) << "Ctrl+Q over the export did not ask: " << app.output(run).toStdString();
        return alert;
    }

    // Whether the program says that its export finished. Before the test's
    // steps were done, the take was too short for this machine: the export
    // the steps are about was over.
    bool exportFinished(QProcess& run) { return app.output(run).contains("Export finished"); }
    std::string tooShort() const {
        return "the export finished before the test's steps were done: the " + std::to_string(int(takeSeconds)) +
               "-second take is too short for this machine";
    }

    // After the run ended on a stop of its export: nothing of the export is
    // left and the project reads as it did while the export ran. An export
    // that finished first keeps its movie, as designed; that movie, whole
    // and the only file there, is told apart from a stopped export's by the
    // program's word and its length, and the test then fails for the take.
    void expectNothingLeftBehind(QProcess& run, const std::pair<QStringList, QByteArray>& projectBefore) {
        QStringList left = exportFiles();
        const QString movie = exportsFolder() + QStringLiteral("/Lesson.mp4");
        if (app.output(run).contains("Export finished → Lesson.mp4") && left == QStringList{QStringLiteral("Lesson.mp4")}) {
            const std::optional<double> end =
                FfmpegTrackTimingReader().trackEndTime(movie, TrackTimingReader::MediaType::video);
            if (end && std::abs(*end - takeSeconds) < 0.5) {
                ADD_FAILURE() << tooShort();
                left.clear();
            }
        }
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString() << app.output(run).toStdString();
        const QStringList beside =
            QDir(app.libraryPath()).entryList({QStringLiteral("*.mp4"), QStringLiteral(".*partial*")},
                                              QDir::Files | QDir::Hidden);
        EXPECT_TRUE(beside.isEmpty()) << beside.join(u' ').toStdString();
        const auto [files, json] = projectState();
        EXPECT_EQ(files, projectBefore.first);
        // The editor saves as it closes, which only stamps the time.
        const auto read = [](const QByteArray& text) {
            const QJsonDocument document = QJsonDocument::fromJson(text);
            EXPECT_TRUE(document.isObject()) << text.toStdString();
            RecordingProject project = RecordingProject::fromJson(QJsonValue(document.object()));
            project.modifiedAt = {};
            return project;
        };
        const RecordingProject after = read(json);
        EXPECT_EQ(after.name, QStringLiteral("Lesson"));
        EXPECT_TRUE(after == read(projectBefore.second)) << json.toStdString();
    }

    void expectCleanExit(QProcess& run) {
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << app.output(run).toStdString();
        EXPECT_EQ(run.exitCode(), 0) << app.output(run).toStdString();
    }

    RunningApp app;
    double takeSeconds = kTakeSeconds;
};

// A take whose export ends a few seconds after it started.
class ExportEndingQuitAppTest : public ExportQuitAppTest {
protected:
    ExportEndingQuitAppTest() { takeSeconds = 12; }
};

TEST_F(ExportQuitAppTest, CtrlQAsksThenContinueKeepsExportingAndStopQuitsLeavingNothing) {
    QProcess& run = app.launch();
    const xcb_window_t sheet = startExport(run);
    ASSERT_NE(sheet, 0u);
    const auto projectBefore = projectState();

    // Continue Exporting, the default, by Return: the question goes, the
    // program and its export go on.
    const xcb_window_t asked = quitOver(run, sheet);
    ASSERT_NE(asked, 0u);
    app.saveScreenshot(QStringLiteral("quit-while-exporting"));
    app.pressKeys(asked, {XKB_KEY_Return});
    ASSERT_TRUE(RunningApp::waitFor([&] { return !app.isViewable(asked); }, 20000));
    // The export opens its file once its encoder is ready, which a busy
    // machine can make come after the question.
    RunningApp::waitFor([&] { return !exportFiles().isEmpty(); }, 30000);
    const QStringList writing = exportFiles();
    ASSERT_EQ(writing.size(), 1) << writing.join(u' ').toStdString() << app.output(run).toStdString();
    // The export goes on: its progress sheet, what the person watches,
    // moves on. The movie's size is no sign of it: the file grows 256 KiB at
    // a time, which this take's near-still picture fills only every 20 s or
    // more on two busy cores. Two changes of the sheet's picture, since one
    // may be its repaint where the question was.
    const auto sheetPicture = [&] { return app.screenshot().copy(app.geometry(sheet)); };
    QImage shown = sheetPicture();
    int changes = 0;
    EXPECT_TRUE(RunningApp::waitFor(
        [&] {
            QImage now = sheetPicture();
            if (now != shown) {
                ++changes;
                shown = std::move(now);
            }
            return changes >= 2;
        },
        60000))
        << "the export's progress did not move on after Continue Exporting: " << app.output(run).toStdString();
    EXPECT_EQ(run.state(), QProcess::Running);
    ASSERT_FALSE(exportFinished(run)) << tooShort();

    // Stop Export and Quit, one Tab away from the default. Tab goes from the
    // button that has the focus, which the alert gives its default button
    // once it is active: a Tab before that can land on another button.
    const xcb_window_t again = quitOver(run, sheet);
    ASSERT_NE(again, 0u);
    RunningApp::settle(500);
    app.pressKeys(again, {XKB_KEY_Tab});
    app.pressKeys(again, {XKB_KEY_space});
    ASSERT_TRUE(app.waitForExit(run, 30000)) << app.output(run).toStdString();
    expectCleanExit(run);
    expectNothingLeftBehind(run, projectBefore);
}

TEST_F(ExportQuitAppTest, TerminationSignalStopsTheExportAndEndsWithinSeconds) {
    QProcess& run = app.launch();
    const xcb_window_t sheet = startExport(run);
    ASSERT_NE(sheet, 0u);
    const auto projectBefore = projectState();
    ASSERT_TRUE(RunningApp::waitFor([&] { return exportFiles().size() == 1; }, 20000))
        << "no unfinished movie to remove: " << app.output(run).toStdString();

    app.terminate(run);
    ASSERT_TRUE(app.waitForExit(run, 15000)) << "still running after SIGTERM: " << app.output(run).toStdString();
    expectCleanExit(run);
    expectNothingLeftBehind(run, projectBefore);
}

TEST_F(ExportEndingQuitAppTest, ExportEndingWhileAskingLetsTheQuitGoAheadAndKeepsTheMovie) {
    QProcess& run = app.launch();
    const xcb_window_t sheet = startExport(run);
    ASSERT_NE(sheet, 0u);
    const auto projectBefore = projectState();

    // Nobody answers: the export ends under the question, which then has
    // nothing left to ask about, and the quit asked for goes ahead.
    const xcb_window_t asked = quitOver(run, sheet);
    ASSERT_NE(asked, 0u);
    ASSERT_FALSE(exportFinished(run)) << tooShort();
    ASSERT_TRUE(app.waitForOutput(run, "Export finished", 120000))
        << app.output(run).toStdString();
    EXPECT_TRUE(app.waitForExit(run, 15000)) << "still running after its export ended: " << app.output(run).toStdString();
    expectCleanExit(run);
    // The finished movie is kept, and nothing else is there.
    EXPECT_EQ(exportFiles(), QStringList{QStringLiteral("Lesson.mp4")});
    EXPECT_GT(QFileInfo(exportsFolder() + QStringLiteral("/Lesson.mp4")).size(), 0);
    const auto [files, json] = projectState();
    EXPECT_EQ(files, projectBefore.first);
}

}  // namespace
}  // namespace rendivo::test

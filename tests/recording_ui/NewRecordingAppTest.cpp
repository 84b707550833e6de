// The built application on a private X server: the New Recording screen
// opened with Ctrl+N, a take of the display started with Return and ended
// with the stop shortcut, a take ended by the termination signal, and a
// take with its countdown and recording bar ended from the bar's stop pill,
// and a quit while the screen measures the encoders.

#include "app/AppTakeSupport.h"
#include "support/HeldOwnThread.h"
#include "support/MeasuringProcesses.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <QSettings>

#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace rendivo::test {
namespace {

// Stops one thread of a run where it is, as a debugger does, and keeps it
// stopped: work that waits for that thread waits for as long as the hold
// lasts. The run's exit kills the thread; `reaped` collects it then, as its
// tracer must before the run's end is reported.
class HeldThread {
public:
    // The first thread of `pid` named `name` that could be stopped; empty
    // when none (why() says why).
    bool hold(qint64 pid, const QByteArray& name) {
        for (const pid_t tid : test::threadsNamed(name, pid)) {
            if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
                m_why = QStringLiteral("ptrace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                continue;
            }
            int status = 0;
            if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) == 0 && waitpid(tid, &status, __WALL) == tid &&
                WIFSTOPPED(status)) {
                m_tid = tid;
                return true;
            }
            ptrace(PTRACE_DETACH, tid, nullptr, nullptr);  // it ended meanwhile
        }
        return false;
    }
    QString why() const { return m_why; }

    // Whether the held thread has ended (with its process), collected.
    bool reaped() {
        if (m_tid == 0)
            return true;
        int status = 0;
        const pid_t ended = waitpid(m_tid, &status, __WALL | WNOHANG);
        if (ended == m_tid && (WIFEXITED(status) || WIFSIGNALED(status)))
            m_tid = 0;
        else if (ended == -1 && errno == ECHILD)
            m_tid = 0;
        return m_tid == 0;
    }

    ~HeldThread() {
        if (m_tid != 0)
            ptrace(PTRACE_DETACH, m_tid, nullptr, nullptr);
    }

private:
    pid_t m_tid = 0;
    QString m_why = QStringLiteral("no such thread");
};

class NewRecordingAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Straight to the library, and no camera to open.
        app.presetSettings([](AppSettingsData& d) {
            d.hasCompletedOnboarding = true;
            d.cameraEnabledByDefault = false;
        });
    }

    // Opens New Recording with Ctrl+N and starts a take with Return; true
    // once the take records.
    bool startTake(QProcess& run, xcb_window_t window, const QString& screenshot = {}) {
        if (!openNewRecording(app, run, window))
            return false;
        if (!screenshot.isEmpty()) {
            app.waitForStill();
            EXPECT_FALSE(app.saveScreenshot(screenshot).isEmpty());
        }
        app.pressKeys(window, {XKB_KEY_Return});
        return waitUntilRecording(app);
    }

    void expectReadyTake() const {
        const QString folder = onlyProjectFolder(app);
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_EQ(onlyProjectStatus(app), QStringLiteral("ready"));
        for (const char* name : {"screen.mov", "events.json", "thumbnail.jpg"})
            EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(name))) << name;
    }

    RunningApp app;
};

TEST_F(NewRecordingAppTest, ReturnRecordsTheDisplayUntilTheStopShortcut) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(startTake(run, window, QStringLiteral("new-recording"))) << app.output(run).toStdString();

    // The stop shortcut is grabbed on the root window, wherever the focus is.
    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
    ASSERT_TRUE(RunningApp::waitFor([&] { return onlyProjectStatus(app) == QStringLiteral("ready"); }, 60000))
        << app.output(run).toStdString();
    expectReadyTake();
    app.waitForStill();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("new-recording-after-stop")).isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running);
}

TEST_F(NewRecordingAppTest, TerminationDuringATakeEndsOnlyAfterTheSave) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(startTake(run, window)) << app.output(run).toStdString();

    app.terminate(run);
    ASSERT_TRUE(app.waitForExit(run)) << app.output(run).toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    expectReadyTake();
}

TEST_F(NewRecordingAppTest, TheBarShowsDuringTheTakeAndItsStopPillEndsIt) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(openNewRecording(app, run, window)) << app.output(run).toStdString();
    app.pressKeys(window, {XKB_KEY_Return});

    // The countdown counts 3, 2, 1, a second each.
    const xcb_window_t countdown = waitForTitledWindow(app, run, QStringLiteral("Countdown"), 60000);
    ASSERT_NE(countdown, 0u) << app.output(run).toStdString();
    RunningApp::settle(1300);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("recording-bar-countdown")).isEmpty());

    const xcb_window_t bar = waitForTitledWindow(app, run, QStringLiteral("Recording"), 60000);
    ASSERT_NE(bar, 0u) << app.output(run).toStdString();
    ASSERT_TRUE(RunningApp::waitFor([&] { return onlyProjectStatus(app) == QStringLiteral("recording"); }, 60000));
    // The chapter shortcut is grabbed on the root window; the bar flashes
    // what it did.
    app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_7});
    RunningApp::settle(700);
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("recording-bar-chapter")).isEmpty());

    // The stop pill is the last control of the bar's row, 10 px in from its
    // right edge; the bar sits between the pill's room above and the
    // banner's room below.
    const QRect barArea = app.geometry(bar);
    ASSERT_FALSE(barArea.isEmpty());
    const int rowMiddle = 34 + (barArea.height() - 34 - 36) / 2;
    app.clickAt(bar, QPoint(barArea.width() - 10 - 15, rowMiddle));
    ASSERT_TRUE(RunningApp::waitFor([&] { return onlyProjectStatus(app) == QStringLiteral("ready"); }, 60000))
        << app.output(run).toStdString();
    expectReadyTake();
    EXPECT_FALSE(app.isViewable(bar));
    app.waitForStill();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("recording-bar-after-stop")).isEmpty());
    EXPECT_EQ(run.state(), QProcess::Running);
}

// The New Recording screen measures the encoders of a home that has no
// figures yet; Ctrl+Q meanwhile, with the recorder idle, gives the
// measurement up and ends the program without waiting for its encoder, here
// held for good, and keeps no figure of it.
TEST_F(NewRecordingAppTest, QuitWhileTheEncodersAreMeasuredDoesNotWaitForThem) {
    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    app.waitForStill();
    app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_n});
    // The measurement's encoder, in the measuring process the program
    // started, which is not its child (no other movie is written now).
    HeldThread encoder;
    ASSERT_TRUE(RunningApp::waitFor(
        [&] {
            for (const pid_t measuring : test::measuringProcessesOf(run.processId()))
                if (encoder.hold(measuring, "rendivo.encode"))
                    return true;
            return false;
        },
        60000))
        << encoder.why().toStdString() << app.output(run).toStdString();

    app.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_q});
    EXPECT_TRUE(RunningApp::waitFor([&] { return encoder.reaped() && run.state() == QProcess::NotRunning; }, 60000))
        << "the quit waits for the held encoder";
    ASSERT_TRUE(app.waitForExit(run, 10000)) << app.output(run).toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    const QByteArray output = app.output(run);
    EXPECT_TRUE(output.contains("given up for the quit")) << output.toStdString();
    // The held measurement kept nothing.
    QSettings settings(app.settingsPath(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("EncoderCosts"));
    const QStringList figures = settings.allKeys();
    EXPECT_EQ(figures.size(), output.count(" costs "))
        << figures.join(u' ').toStdString() << output.toStdString();
}

}  // namespace
}  // namespace rendivo::test

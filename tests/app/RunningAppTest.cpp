// The built application on a private X server: how it opens, how a second
// launch brings its window back, and how it ends while idle.
#include "RunningApp.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <memory>

namespace rendivo::test {
namespace {

class RunningAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // A run with its main window on screen.
    std::pair<QProcess*, xcb_window_t> launchToWindow() {
        QProcess& run = app.launch();
        const xcb_window_t window = app.waitForWindow(run);
        EXPECT_NE(window, 0u) << app.output(run).toStdString();
        return {&run, window};
    }

    static void expectCleanExit(QProcess& run) {
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
    }

    // The idle run that the cases which only look at a fresh window share,
    // and that the case quitting it ends: a start takes seconds under the
    // sanitizers. A case run alone, or after that run ended, starts one.
    struct IdleRun {
        RunningApp app;
        QProcess* run = nullptr;
        xcb_window_t window = 0;
    };
    static IdleRun& idleRun() {
        if (!s_idle || !s_idle->run || s_idle->run->state() == QProcess::NotRunning) {
            s_idle = std::make_unique<IdleRun>();
            EXPECT_TRUE(s_idle->app.open().isEmpty());
            s_idle->run = &s_idle->app.launch();
            s_idle->window = s_idle->app.waitForWindow(*s_idle->run);
            EXPECT_NE(s_idle->window, 0u) << s_idle->app.output(*s_idle->run).toStdString();
        }
        return *s_idle;
    }
    static void TearDownTestSuite() { s_idle.reset(); }

    RunningApp app;
    static inline std::unique_ptr<IdleRun> s_idle;
};

TEST_F(RunningAppTest, OpensItsWindowAtTheDefaultSizeAndLogsTheLaunch) {
    auto& [idle, run, window] = idleRun();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(idle.geometry(window).size(), QSize(1180, 760));
    idle.waitForStill();
    EXPECT_FALSE(idle.saveScreenshot(QStringLiteral("app-opens-on-home")).isEmpty());
    EXPECT_TRUE(idle.output(*run).contains("Rendivo launched, bundle com.marrowfield.rendivo"))
        << idle.output(*run).toStdString();
    EXPECT_EQ(run->state(), QProcess::Running);
}

// What opening the window does not use is loaded when first used: the
// media, PDF and speech libraries, and the image format plugins (the first
// frame reads no image file).
TEST_F(RunningAppTest, OpensItsWindowWithoutTheLibrariesOfLaterWork) {
    auto [run, window] = launchToWindow();
    ASSERT_NE(window, 0u);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char* library : {"libavcodec.so", "libavformat.so", "libpoppler", "libpocketsphinx.so", "/imageformats/"})
        EXPECT_FALSE(mapped.contains(library)) << library;
    EXPECT_TRUE(mapped.contains("libQt6Widgets.so")) << "the map lists the program's libraries";
}

// The libraries opened at the first call of one of their functions, and Qt's
// network library with the many it brings (one local socket needs none of
// them), are not among those the dynamic loader loads with the program (nor
// with the program's own libraries, in a build that makes them shared).
TEST(RunningAppProgramTest, LoadsNoLibraryThatItOpensAtFirstUse) {
    QProcess loader;
    loader.start(QStringLiteral("ldd"), {QStringLiteral(RENDIVO_APP_PROGRAM)});
    ASSERT_TRUE(loader.waitForFinished(60000));
    ASSERT_EQ(loader.exitCode(), 0) << loader.readAllStandardError().toStdString();
    const QByteArray loaded = loader.readAllStandardOutput();
    EXPECT_TRUE(loaded.contains("libQt6Widgets.so")) << "the list names the program's libraries";
    for (const char* library : {"libavutil.so", "libavcodec.so", "libavformat.so", "libswscale.so", "libswresample.so",
                                "libpulse.so", "libpocketsphinx.so", "libpoppler", "libQt6Network.so"})
        EXPECT_FALSE(loaded.contains(library)) << library;
}

TEST_F(RunningAppTest, SecondLaunchBringsTheClosedWindowBackAndEnds) {
    auto [first, window] = launchToWindow();
    ASSERT_NE(window, 0u);
    app.closeWindow(window);
    ASSERT_TRUE(RunningApp::waitFor([&] { return !app.isViewable(window); }));
    RunningApp::settle();
    EXPECT_EQ(first->state(), QProcess::Running) << "closing the window must not quit";

    QProcess& second = app.launch();
    ASSERT_TRUE(app.waitForExit(second)) << "the second launch keeps running";
    expectCleanExit(second);
    EXPECT_NE(app.waitForWindow(*first), 0u) << app.output(*first).toStdString();
    app.waitForStill();
    EXPECT_FALSE(app.saveScreenshot(QStringLiteral("app-second-launch")).isEmpty());
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(RunningAppTest, SocketOfAKilledRunIsTakenOver) {
    auto [killed, window] = launchToWindow();
    ASSERT_NE(window, 0u);
    killed->kill();
    ASSERT_TRUE(app.waitForExit(*killed));

    auto [next, nextWindow] = launchToWindow();
    EXPECT_NE(nextWindow, 0u);
    // And the new run answers the launch after it.
    QProcess& third = app.launch();
    ASSERT_TRUE(app.waitForExit(third));
    expectCleanExit(third);
    EXPECT_EQ(next->state(), QProcess::Running);
}

// A launch that finds the running one frozen (stopped, as its GUI thread is
// held by a long quit's work) waits for it rather than ending without a
// window, and starts once that one is gone, its socket left behind.
TEST_F(RunningAppTest, LaunchWhileTheRunningOneIsFrozenStartsOnceItIsGone) {
    auto [first, window] = launchToWindow();
    ASSERT_NE(window, 0u);
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);
    QProcess& second = app.launch();
    // Started, and two seconds without an answer, on a loaded machine.
    ASSERT_TRUE(RunningApp::waitFor(
        [&] { return app.output(second).contains("waiting up to") || second.state() == QProcess::NotRunning; },
        120000));
    ASSERT_TRUE(app.output(second).contains("waiting up to")) << app.output(second).toStdString();
    first->kill();
    ASSERT_TRUE(app.waitForExit(*first));
    EXPECT_NE(app.waitForWindow(second), 0u) << app.output(second).toStdString();
    EXPECT_EQ(second.state(), QProcess::Running);
}

TEST_F(RunningAppTest, TerminationSignalWhileIdleEndsAtOnce) {
    auto [run, window] = launchToWindow();
    ASSERT_NE(window, 0u);
    app.terminate(*run);
    ASSERT_TRUE(app.waitForExit(*run));
    expectCleanExit(*run);
}

TEST_F(RunningAppTest, CtrlQWhileIdleEnds) {
    auto& [idle, run, window] = idleRun();
    ASSERT_NE(window, 0u);
    RunningApp::settle();
    idle.pressKeys(window, {XKB_KEY_Control_L, XKB_KEY_q});
    ASSERT_TRUE(idle.waitForExit(*run)) << idle.output(*run).toStdString();
    expectCleanExit(*run);
}

}  // namespace
}  // namespace rendivo::test

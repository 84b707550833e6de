// The built application on a private X server, under a real window manager
// (openbox) or none: the main window minimized and another program's window
// holding the keys, a second launch or the start/stop shortcut brings the
// main window back, above the other window and with the keys. Each is asked
// twice: the second press of the shortcut finds New Recording on show
// already.

#include "app/AppTakeSupport.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo::test {
namespace {

enum class Request { secondLaunch, startStopShortcut };

struct Case {
    std::string_view name;
    bool windowManager;
    Request request;
};

constexpr Case kCases[] = {
    {"SecondLaunchUnderAWindowManager", true, Request::secondLaunch},
    {"ShortcutUnderAWindowManager", true, Request::startStopShortcut},
    {"SecondLaunchWithoutAWindowManager", false, Request::secondLaunch},
    {"ShortcutWithoutAWindowManager", false, Request::startStopShortcut},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class MinimizedWindowAppTest : public ::testing::TestWithParam<Case> {};

TEST_P(MinimizedWindowAppTest, ComesBackRaisedWithTheKeys) {
    const Case& c = GetParam();
    RunningApp app;
    PrivateWindowManager manager;
    if (const QString why = openDisplay(app, c.windowManager ? &manager : nullptr); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_FALSE(HasFailure());
    app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
    WindowManagerClient x(app.display().name());
    ASSERT_TRUE(x.ok());

    QProcess& run = app.launch();
    const xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    app.waitForStill();
    const xcb_window_t other = x.createWindow(QSize(1400, 900), "Terminal");
    ASSERT_TRUE(RunningApp::waitFor([&] { return x.isViewable(other); }, 30000));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        x.iconify(window);
        ASSERT_TRUE(RunningApp::waitFor([&] { return !x.isViewable(window); }, 30000)) << "not minimized";
        // The toolkit hears of the new state from the property's change.
        RunningApp::settle(500);
        // A click into the other program after the minimize: later than
        // any event the application saw.
        x.focus(other);
        ASSERT_TRUE(RunningApp::waitFor([&] { return x.inputFocus() == other; }, 30000));

        if (c.request == Request::secondLaunch) {
            QProcess& second = app.launch();
            ASSERT_TRUE(app.waitForExit(second)) << "the second launch did not end";
            EXPECT_EQ(second.exitCode(), 0) << app.output(second).toStdString();
        } else {
            app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
        }
        const bool back = RunningApp::waitFor(
            [&] { return x.isViewable(window) && x.isAbove(window, other) && x.inputFocus() == window; }, 30000);
        if (round == 1) {
            app.waitForStill();
            app.saveScreenshot(QStringLiteral("minimized-window-") + QString::fromLatin1(c.name.data(), c.name.size()));
        }
        ASSERT_TRUE(back) << (x.isViewable(window) ? "on show" : "not on show")
                          << (x.isAbove(window, other) ? ", above the other window" : ", under the other window")
                          << ", the keys with " << x.inputFocus() << " (the main window is " << window
                          << ", the other " << other << ")\n"
                          << app.output(run).toStdString();
        x.markMappedAgain(window);
        // Heard before the next minimize: the toolkit reads the property's
        // value when told of a change, and would read the next one twice.
        RunningApp::settle(500);
    }
    EXPECT_EQ(run.state(), QProcess::Running) << app.output(run).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, MinimizedWindowAppTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test

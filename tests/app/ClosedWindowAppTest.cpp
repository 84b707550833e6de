// The built application on a private X server, under a real window manager
// (openbox) or none: the user moves and sizes the main window, perhaps
// maximizes it or makes it full screen, and closes it (the program keeps
// running). A second launch, or the start/stop shortcut, brings it back
// where it was closed, at its size and in its state, with the keys; not
// where the window manager would place a new window (openbox centres it).

#include "app/AppTakeSupport.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace rendivo::test {
namespace {

enum class Arrangement { moved, maximized, fullScreen };
enum class Request { secondLaunch, startStopShortcut };

struct Case {
    std::string_view name;
    bool windowManager;
    Arrangement arrangement;
    // One close and return per request, in order.
    std::vector<Request> requests;
};

const Case kCases[] = {
    {"MovedUnderAWindowManager", true, Arrangement::moved, {Request::secondLaunch, Request::startStopShortcut}},
    {"MaximizedUnderAWindowManager", true, Arrangement::maximized, {Request::secondLaunch}},
    {"FullScreenUnderAWindowManager", true, Arrangement::fullScreen, {Request::startStopShortcut}},
    {"MovedWithoutAWindowManager", false, Arrangement::moved, {Request::secondLaunch, Request::startStopShortcut}},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Where the user moves the window's frame, and its content's size there:
// away from the centre, where openbox puts a new window.
constexpr QPoint kMovedTo(601, 270);
constexpr QSize kMovedSize(1100, 700);
// Where it is moved before a later close.
constexpr QPoint kMovedAgainTo(230, 95);
constexpr QSize kMovedAgainSize(1250, 760);

// Moves and sizes the window as the user does through the window manager,
// or as one would without it; false when it did not get there.
bool moveThroughTheUser(WindowManagerClient& x, xcb_window_t window, bool windowManager, QPoint frame,
                        QSize contentSize) {
    if (windowManager) {
        x.moveResize(window, frame, contentSize);
    } else {
        const std::uint32_t values[] = {std::uint32_t(frame.x()), std::uint32_t(frame.y()),
                                        std::uint32_t(contentSize.width()), std::uint32_t(contentSize.height())};
        xcb_configure_window(x.connection(), window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        x.sync();
    }
    const bool moved = RunningApp::waitFor(
        [&] { return x.frameGeometry(window).topLeft() == frame && x.geometry(window).size() == contentSize; },
        30000);
    // The toolkit hears of the new place.
    RunningApp::settle(500);
    return moved;
}

std::vector<xcb_atom_t> sorted(std::vector<xcb_atom_t> atoms) {
    std::sort(atoms.begin(), atoms.end());
    return atoms;
}

class ClosedWindowAppTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClosedWindowAppTest, ComesBackWhereItWasClosed) {
    const Case& c = GetParam();
    RunningApp app;
    PrivateWindowManager manager;
    if (const QString why = openDisplay(app, c.windowManager ? &manager : nullptr); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_FALSE(HasFailure());
    app.presetSettings([](AppSettingsData& d) {
        d.hasCompletedOnboarding = true;
        d.cameraEnabledByDefault = false;
    });
    WindowManagerClient x(app.display().name());
    ASSERT_TRUE(x.ok());
    const QString shotPrefix = QStringLiteral("closed-window-") + QString::fromLatin1(c.name.data(), c.name.size());

    QProcess& run = app.launch();
    // The toolkit makes a new X window each time the closed one is shown.
    xcb_window_t window = app.waitForWindow(run);
    ASSERT_NE(window, 0u) << app.output(run).toStdString();
    // Its first frame painted: the window no longer fits itself to the screen.
    app.waitForStill();
    ASSERT_TRUE(moveThroughTheUser(x, window, c.windowManager, kMovedTo, kMovedSize))
        << "the window was not moved; it is at " << describe(x.frameGeometry(window));
    const QRect movedFrame = x.frameGeometry(window);
    if (c.arrangement == Arrangement::maximized) {
        x.changeStates(window, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        ASSERT_TRUE(RunningApp::waitFor(
            [&] {
                return x.hasState(window, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                       x.hasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ") && x.frameGeometry(window) != movedFrame;
            },
            30000))
            << "the window was not maximized";
    } else if (c.arrangement == Arrangement::fullScreen) {
        x.changeStates(window, true, "_NET_WM_STATE_FULLSCREEN");
        ASSERT_TRUE(RunningApp::waitFor(
            [&] {
                return x.hasState(window, "_NET_WM_STATE_FULLSCREEN") &&
                       x.frameGeometry(window) == QRect(0, 0, 1920, 1080);
            },
            30000))
            << "the window was not made full screen";
    }
    // The toolkit hears of the new state.
    RunningApp::settle(500);
    QRect before = x.frameGeometry(window);
    const std::vector<xcb_atom_t> statesBefore = sorted(x.states(window));
    const xcb_window_t other = x.createWindow(QSize(700, 400), "Terminal");
    ASSERT_TRUE(RunningApp::waitFor([&] { return x.isViewable(other); }, 30000));

    for (std::size_t round = 0; round < c.requests.size(); ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round + 1);
        // Each return is where the window was last closed.
        if (round > 0 && c.arrangement == Arrangement::moved) {
            ASSERT_TRUE(moveThroughTheUser(x, window, c.windowManager, kMovedAgainTo, kMovedAgainSize))
                << "the window was not moved again; it is at " << describe(x.frameGeometry(window));
            before = x.frameGeometry(window);
        }
        const xcb_window_t closing = window;
        app.closeWindow(closing);
        ASSERT_TRUE(RunningApp::waitFor([&] { return !x.isViewable(closing); }, 30000)) << "the window did not close";
        // The person works in another program meanwhile.
        x.focus(other);
        ASSERT_TRUE(RunningApp::waitFor([&] { return x.inputFocus() == other; }, 30000));

        if (c.requests[round] == Request::secondLaunch) {
            QProcess& second = app.launch();
            ASSERT_TRUE(app.waitForExit(second)) << "the second launch did not end";
            EXPECT_EQ(second.exitCode(), 0) << app.output(second).toStdString();
        } else {
            app.display().chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_1});
        }
        const bool back = RunningApp::waitFor(
            [&] {
                if (const xcb_window_t shown = app.waitForWindow(run, QStringLiteral("Rendivo"), 0))
                    window = shown;
                return x.isViewable(window) && x.frameGeometry(window) == before &&
                       sorted(x.states(window)) == statesBefore && x.inputFocus() == window;
            },
            30000);
        if (round == 0) {
            app.waitForStill();
            app.saveScreenshot(shotPrefix);
        }
        ASSERT_TRUE(back) << "closed at " << describe(before) << ", back at " << describe(x.frameGeometry(window))
                          << (x.isViewable(window) ? "" : " (not on show)")
                          << (sorted(x.states(window)) == statesBefore ? "" : " in another state")
                          << ", the keys with " << x.inputFocus() << " (the main window is " << window << ")\n"
                          << app.output(run).toStdString();
    }

    // A window closed maximized or full screen kept the place it was moved
    // to as its normal one: leaving the state returns there.
    if (c.arrangement != Arrangement::moved) {
        if (c.arrangement == Arrangement::maximized)
            x.changeStates(window, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        else
            x.changeStates(window, false, "_NET_WM_STATE_FULLSCREEN");
        EXPECT_TRUE(RunningApp::waitFor([&] { return x.frameGeometry(window) == movedFrame; }, 30000))
            << "moved to " << describe(movedFrame) << ", in the normal state at "
            << describe(x.frameGeometry(window));
    }
    EXPECT_EQ(run.state(), QProcess::Running) << app.output(run).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedWindowAppTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test

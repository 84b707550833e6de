// The application's windows as a take hides them and brings them back, with
// real widgets on a private X server, under a real window manager (openbox)
// or none: each window comes back where the user left it, at its size and
// in its state, wherever the window manager would place a new window. Each
// case runs in a child copy of this program on that display (this program's
// own windows are offscreen); the child makes the window, hides and raises
// it and checks what the X server shows, and the parent looks at its result.

#include "app/WidgetAppWindows.h"

#include "RunningApp.h"
#include "platform/PrivateWindowManager.h"
#include "platform/ScreenTestDisplay.h"

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include <string_view>

namespace rendivo::test {
namespace {

constexpr char kChildVariable[] = "RENDIVO_APP_WINDOWS_CHILD";
constexpr QRect kScreen(0, 0, 1920, 1080);

// How the user left the window before the take.
enum class Arrangement {
    // Moved and sized through the window manager.
    moved,
    // Moved and sized, then maximized through the window manager.
    maximized,
    // Moved and sized, then made full screen through the window manager.
    fullScreen,
    // Placed by the program (there is no window manager to move it).
    placedByProgram,
    // Left beyond the screen's right edge, as on a monitor since unplugged.
    offEveryScreen,
};

struct Case {
    std::string_view name;
    bool windowManager = true;
    Arrangement arrangement = Arrangement::moved;
    // Another program's window opened during the take, where the window
    // manager would put a new window of ours beside it.
    bool otherWindowDuringTake = false;
};

constexpr Case kCases[] = {
    {.name = "MovedThroughTheWindowManager", .windowManager = true, .arrangement = Arrangement::moved},
    {.name = "MovedWithAnotherWindowOpenedMeanwhile",
     .windowManager = true,
     .arrangement = Arrangement::moved,
     .otherWindowDuringTake = true},
    {.name = "Maximized",
     .windowManager = true,
     .arrangement = Arrangement::maximized,
     .otherWindowDuringTake = true},
    {.name = "FullScreen", .windowManager = true, .arrangement = Arrangement::fullScreen},
    {.name = "PlacedByTheProgramWithoutAWindowManager",
     .windowManager = false,
     .arrangement = Arrangement::placedByProgram,
     .otherWindowDuringTake = true},
    {.name = "OffEveryScreenWithoutAWindowManager",
     .windowManager = false,
     .arrangement = Arrangement::offEveryScreen},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Where the user moves the window, and its content's size there.
constexpr QPoint kMovedTo(40, 40);
constexpr QSize kMovedSize(1300, 800);
constexpr QRect kPlacedByProgram(150, 120, 1200, 700);
constexpr QRect kOffScreen(2400, 200, 1200, 700);

bool isChild() { return !qEnvironmentVariableIsEmpty(kChildVariable); }

std::string currentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

void saveScreenshot(WindowManagerClient& x, const QString& name) {
    grabScreen(x.connection(), x.root()).save(screenshotPath(name + QStringLiteral(".png")), "PNG");
}

// The child's part: one window as the application's main window, and a
// take's hide and raise of it.
class WindowsOnDisplay {
public:
    explicit WindowsOnDisplay(const Case& c)
        : m_case(c), m_x(qEnvironmentVariable("DISPLAY")), m_name(QString::fromLatin1(c.name.data(), c.name.size())) {}

    void run() {
        ASSERT_TRUE(m_x.ok());
        ASSERT_EQ(m_x.hasWindowManager(), m_case.windowManager);
        m_window.setWindowTitle(QStringLiteral("Main"));
        QPalette palette = m_window.palette();
        palette.setColor(QPalette::Window, QColor(0x2f6fb0));
        m_window.setPalette(palette);
        m_window.resize(1180, 760);
        if (m_case.arrangement == Arrangement::placedByProgram)
            m_window.setGeometry(kPlacedByProgram);
        m_window.show();
        m_id = xcb_window_t(m_window.winId());
        ASSERT_TRUE(RunningApp::waitFor([&] { return isOnShow() && qtAgrees(); }))
            << "the window did not come up: " << whereItIs();
        ASSERT_NO_FATAL_FAILURE(arrange());
        const QRect frameBefore = m_x.frameGeometry(m_id);
        const std::vector<xcb_atom_t> statesBefore = m_x.states(m_id);
        saveScreenshot(m_x, m_name + QStringLiteral("-before"));

        WidgetAppWindows windows;
        std::vector<AppWindows::WindowID> hidden;
        for (const AppWindows::Window& window : windows.windows())
            if (window.visible)
                hidden.push_back(window.id);
        ASSERT_EQ(hidden.size(), 1u);
        windows.hide(hidden.front());
        // A take lasts longer than the window manager takes to let the
        // window go (and the toolkit to hear where it left it).
        ASSERT_TRUE(RunningApp::waitFor([&] { return !m_x.isViewable(m_id) && !m_x.isFramed(m_id) && qtAgrees(); }))
            << "the window was not hidden: " << whereItIs();
        if (m_case.otherWindowDuringTake) {
            const xcb_window_t other = m_x.createWindow(QSize(900, 600), "Other");
            ASSERT_TRUE(RunningApp::waitFor(
                [&] { return m_x.isViewable(other) && m_x.isFramed(other) == m_case.windowManager; }))
                << "the other window did not come up";
        }
        saveScreenshot(m_x, m_name + QStringLiteral("-during"));

        windows.raise(hidden.front());
        windows.activateApplication();
        const QRect expected = m_case.arrangement == Arrangement::offEveryScreen
                                   ? QRect()  // somewhere on the screen, see below
                                   : frameBefore;
        const bool cameBack = RunningApp::waitFor([&] {
            if (!isOnShow() || m_x.states(m_id) != statesBefore)
                return false;
            const QRect frame = m_x.frameGeometry(m_id);
            return expected.isNull() ? kScreen.contains(frame) && frame.size() == frameBefore.size()
                                     : frame == expected;
        });
        // Painted, for the picture.
        RunningApp::waitFor([&] { return m_window.windowHandle()->isExposed(); }, 10000);
        QCoreApplication::processEvents();
        saveScreenshot(m_x, m_name + QStringLiteral("-after"));
        ASSERT_TRUE(cameBack) << "hidden at " << describe(frameBefore) << ", back at "
                              << describe(m_x.frameGeometry(m_id))
                              << (m_x.states(m_id) != statesBefore ? " in another state" : "");

        // Its place is remembered until it is back only: one the user gives
        // it afterwards stays when the window is raised again without a hide
        // (as the application is brought to the front).
        if (m_case.arrangement == Arrangement::moved) {
            m_x.moveResize(m_id, QPoint(300, 200), QSize(1100, 700));
            ASSERT_TRUE(RunningApp::waitFor(
                [&] { return m_x.frameGeometry(m_id).topLeft() == QPoint(300, 200) && qtAgrees(); }));
            const QRect movedAgain = m_window.geometry();
            windows.raise(hidden.front());
            EXPECT_EQ(m_window.geometry(), movedAgain);
        }

        // A maximized or full-screen window comes back in that state, not as
        // a normal one of its size: leaving it returns to where it was moved.
        if (m_case.arrangement == Arrangement::maximized || m_case.arrangement == Arrangement::fullScreen) {
            if (m_case.arrangement == Arrangement::maximized)
                m_x.changeStates(m_id, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            else
                m_x.changeStates(m_id, false, "_NET_WM_STATE_FULLSCREEN");
            EXPECT_TRUE(RunningApp::waitFor([&] { return m_x.frameGeometry(m_id) == m_movedFrame; }))
                << "moved to " << describe(m_movedFrame) << ", back in the normal state at "
                << describe(m_x.frameGeometry(m_id));
        }
    }

private:
    bool isOnShow() { return m_x.isViewable(m_id) && m_x.isFramed(m_id) == m_case.windowManager; }
    // The toolkit knows the window's place as the server has it.
    bool qtAgrees() { return m_window.geometry() == m_x.geometry(m_id); }
    // What each side says of the window, for a failure's message.
    std::string whereItIs() {
        return std::string(m_x.isViewable(m_id) ? "viewable" : "not viewable") +
               (m_x.isFramed(m_id) ? ", framed" : ", not framed") + ", at " + describe(m_x.geometry(m_id)) +
               " (frame " + describe(m_x.frameGeometry(m_id)) + "); the toolkit has it at " +
               describe(m_window.geometry());
    }

    void arrange() {
        switch (m_case.arrangement) {
        case Arrangement::placedByProgram:
            return;
        case Arrangement::offEveryScreen:
            m_window.setGeometry(kOffScreen);
            ASSERT_TRUE(RunningApp::waitFor([&] { return m_x.frameGeometry(m_id) == kOffScreen && qtAgrees(); }));
            return;
        case Arrangement::moved:
        case Arrangement::maximized:
        case Arrangement::fullScreen:
            break;
        }
        m_x.moveResize(m_id, kMovedTo, kMovedSize);
        ASSERT_TRUE(RunningApp::waitFor([&] {
            return m_x.frameGeometry(m_id).topLeft() == kMovedTo && m_x.geometry(m_id).size() == kMovedSize &&
                   qtAgrees();
        })) << "the window manager did not move the window; it is at "
            << describe(m_x.frameGeometry(m_id));
        m_movedFrame = m_x.frameGeometry(m_id);
        if (m_case.arrangement == Arrangement::maximized) {
            m_x.changeStates(m_id, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            ASSERT_TRUE(RunningApp::waitFor([&] {
                return m_x.hasState(m_id, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                       m_x.hasState(m_id, "_NET_WM_STATE_MAXIMIZED_HORZ") && m_window.isMaximized() && qtAgrees();
            })) << "the window was not maximized";
        } else if (m_case.arrangement == Arrangement::fullScreen) {
            m_x.changeStates(m_id, true, "_NET_WM_STATE_FULLSCREEN");
            ASSERT_TRUE(RunningApp::waitFor([&] {
                return m_x.hasState(m_id, "_NET_WM_STATE_FULLSCREEN") && m_x.frameGeometry(m_id) == kScreen &&
                       m_window.isFullScreen() && qtAgrees();
            })) << "the window was not made full screen";
        }
    }

    const Case& m_case;
    WindowManagerClient m_x;
    QString m_name;
    QMainWindow m_window;
    xcb_window_t m_id = 0;
    QRect m_movedFrame;
};

class WidgetAppWindowsOnX11 : public ::testing::TestWithParam<Case> {};

TEST_P(WidgetAppWindowsOnX11, AWindowComesBackWhereTheUserLeftIt) {
    if (isChild()) {
        WindowsOnDisplay(GetParam()).run();
        return;
    }
    ScreenTestDisplay display;
    if (const QString why = display.open(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!display.isPrivate())
        GTEST_SKIP() << "needs a private X server";
    PrivateWindowManager manager;
    if (GetParam().windowManager) {
        if (const QString why = manager.start(display.name()); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_FALSE(HasFailure());
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromStdString(currentTestName())});
    ASSERT_TRUE(child.waitForStarted(30000));
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished(10000);
        FAIL() << "the child did not end\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, WidgetAppWindowsOnX11, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test

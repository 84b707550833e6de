// The prompter panel on a real X server. A copy of this program shows the
// panel on a private Xvfb (its QApplication on the xcb platform) beside
// another client's window, injects the presenter's clicks and keys with
// XTest and captures the display as a take does; this program only starts
// the server and the copy and reads its verdict.

#include "app/ScreenGrab.h"
#include "platform/ManualTimeSource.h"
#include "platform/ScreenTestDisplay.h"
#include "platform/SerialQueue.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"
#include "support/TestCopy.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterPanelController.h"
#include "teleprompter/TeleprompterPanelWindow.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace rendivo {
namespace {

// Checks two things about the prompter panel on a real X server: that it does not take the
// keyboard from another client's window, and that a display capture which excludes this process
// never shows it. The outer test starts a private Xvfb and runs a copy of this program on it, with
// the xcb platform and kPanelX11ChildVariable set. In the copy, the fixture opens a green window
// from a second X connection, gives that window the focus, and only then shows the panel over it.
// PanelX11Input sends XTest input and reads the server's focus through that same connection. The
// outer test then reads the copy's exit status and its test summary.
constexpr char kPanelX11ChildVariable[] = "RENDIVO_PROMPTER_PANEL_X11_CHILD";
constexpr std::uint32_t kGreen = 0x00ff00;
constexpr std::uint32_t kOtherClientPid = 424242;
constexpr int kPanelWaitMs = 5000;

TEST(TeleprompterPanelX11, ShowsWithoutTakingTheKeyboardAndStaysOutOfTheCapture) {
    // With no DISPLAY in the environment, the test is skipped before any server is started.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display (DISPLAY is not set)";
    test::PrivateXServer server;
    // An empty display name means the server did not start. That is a skip only when Xvfb is not
    // installed; otherwise the assertion below fails.
    const QString display = server.start({});
    if (display.isEmpty() && !test::PrivateXServer::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display.isEmpty()) << "the private X server did not start";

    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kPanelX11ChildVariable), QStringLiteral("1"));
    env.remove(QStringLiteral("RENDIVO_ALL_SKIPPED_EXIT_CODE"));
    // Turns off AddressSanitizer's leak check in the copy, so a leak report at exit cannot change
    // the exit code checked below.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    copy.setProcessEnvironment(env);
    // Merged channels let the single readAll below carry both stdout and stderr into every failure
    // message.
    copy.setProcessChannelMode(QProcess::MergedChannels);
    // Only the fixture's tests run in the copy. Their SetUp skips them unless the child variable
    // and the xcb platform are both present.
    test::startCopyOfThisProgram(copy, {QStringLiteral("--gtest_filter=TeleprompterPanelOnX11.*")});
    // Waits at most 180 s. On a timeout the test stops here without reading any verdict.
    ASSERT_TRUE(copy.waitForFinished(180000));
    const QByteArray output = copy.readAll();
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(copy.exitCode(), 0) << output.constData();
    // A copy whose tests all skipped would also exit with 0, so both tests must appear as passed
    // in the summary.
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.constData();
}

// XTest input and the focus as another client sees them.
class PanelX11Input {
public:
    // The keysym table is allocated from the connection and freed in the destructor. Copying is
    // deleted so that no two objects free the same table.
    explicit PanelX11Input(xcb_connection_t* connection)
        : m_connection(connection), m_symbols(xcb_key_symbols_alloc(connection)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~PanelX11Input() { xcb_key_symbols_free(m_symbols); }
    PanelX11Input(const PanelX11Input&) = delete;
    PanelX11Input& operator=(const PanelX11Input&) = delete;

    // Moves the pointer to absolute coordinates on the root window, then presses and releases
    // button 1 where the pointer stands. The coordinates are narrowed to 16 bits.
    void clickAt(QPoint global) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, std::int16_t(global.x()),
                            std::int16_t(global.y()), 0);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        sync();
    }
    void type(xcb_keysym_t keysym) {
        // Uses the first keycode that carries the keysym. A keysym with no keycode types nothing,
        // and no error is raised.
        std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(xcb_key_symbols_get_keycode(m_symbols, keysym), &free);
        if (!codes)
            return;
        fake(XCB_KEY_PRESS, codes.get()[0]);
        fake(XCB_KEY_RELEASE, codes.get()[0]);
        sync();
    }
    xcb_window_t focus() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &free);
        // A failed reply yields XCB_NONE, which never equals a real window.
        return reply ? reply->focus : XCB_NONE;
    }
    // What a window manager does when the presenter clicks another window.
    void giveFocus(xcb_window_t window) {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }
    // A round trip: the focus reply arrives only after the server has handled every earlier
    // request on this connection. This orders this client's input but not the Qt side, so the
    // tests also call settle.
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    void fake(std::uint8_t type, std::uint8_t detail) {
        // For key and button events only the detail field is used, so no window and no position
        // are given.
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root = XCB_NONE;
};

// Runs only inside the copy started above.
class TeleprompterPanelOnX11 : public ::testing::Test {
protected:
    // The green window gets the focus before the panel is shown. That lets the first test see
    // whether showing the panel took the focus away.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty(kPanelX11ChildVariable) ||
            QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "runs in the copy that TeleprompterPanelX11 starts";
        other = std::make_unique<test::TestClient>(qEnvironmentVariable("DISPLAY"));
        ASSERT_TRUE(other->ok());
        input = std::make_unique<PanelX11Input>(other->connection());
        // Under the whole place where the panel opens (the top centre).
        green = other->createWindow({QRect(400, 0, 1100, 700), kGreen, "Theirs", "other", "Other", kOtherClientPid,
                                     {}, true, XCB_NONE});
        input->giveFocus(green);
        TeleprompterScript script;
        script.text = QStringLiteral(
            "Hello there, welcome to the tour of the new dashboard.\n[CHAPTER: Numbers]\nFirst the numbers "
            "of the quarter.\n[ZOOM]\nThen the chart.\n[SHOW: Chart]\nThanks for watching.");
        panel = std::make_unique<TeleprompterPanelController>(script, std::nullopt, time);
        panel->show(nullptr);
        // Fails SetUp if the panel is not exposed within kPanelWaitMs; settle then lets both
        // clients handle the map.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window(), kPanelWaitMs));
        settle();
    }
    // The panel is closed before it is destroyed. The green window is destroyed only if SetUp got
    // far enough to create it.
    void TearDown() override {
        if (panel)
            panel->close();
        panel.reset();
        if (other && green)
            other->destroy(green);
    }

    // Lets both sides handle what was sent.
    static void settle(int ms = 200) { QTest::qWait(ms); }
    QPoint globalCentre(QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }
    // This is Qt's view of the keyboard focus, whereas input->focus() asks the X server. The tests
    // check both.
    bool panelHasKeyboard() const { return QGuiApplication::focusWindow() == panel->window()->windowHandle(); }

    // Members are destroyed in reverse order: panel goes first, and input's keysym table is freed
    // while other's connection is still open.
    ManualTimeSource time;
    std::unique_ptr<test::TestClient> other;
    std::unique_ptr<PanelX11Input> input;
    xcb_window_t green = XCB_NONE;
    std::unique_ptr<TeleprompterPanelController> panel;
};

TEST_F(TeleprompterPanelOnX11, TakesTheKeyboardOnlyForTheEditorAndKeepsItUntilAnotherWindowIsActive) {
    // Showing the panel left the server focus on the other window.
    EXPECT_EQ(input->focus(), green);
    EXPECT_FALSE(panelHasKeyboard());

    auto* play = panel->view()->findChild<QAbstractButton*>(QStringLiteral("playButton"));
    ASSERT_NE(play, nullptr);
    // A click on play starts the scrolling, yet the server focus stays with the green window.
    input->clickAt(globalCentre(play));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model().isScrolling(); }, kPanelWaitMs));
    settle();
    EXPECT_EQ(input->focus(), green);
    panel->model().stopScrolling();

    panel->model().setIsEditing(true);
    settle();
    auto* editor = panel->view()->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    // Only after the editor is opened does a click on it give the panel the keyboard; the keys
    // typed next must then reach the script text.
    input->clickAt(globalCentre(editor->viewport()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelHasKeyboard(); }, kPanelWaitMs));
    input->type(XKB_KEY_q);
    input->type(XKB_KEY_z);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->model().script().text.contains(QStringLiteral("qz")); },
                                kPanelWaitMs))
        << panel->model().script().text.toStdString();

    panel->model().setIsEditing(false);
    settle();
    // Leaving the editor keeps the keyboard. Each space press then toggles scrolling: the first
    // starts it and the second stops it.
    EXPECT_TRUE(panelHasKeyboard());
    input->type(XKB_KEY_space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->model().isScrolling(); }, kPanelWaitMs));
    input->type(XKB_KEY_space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->model().isScrolling(); }, kPanelWaitMs));

    // The presenter clicks the other window, whose window manager gives it the keyboard.
    input->clickAt(QPoint(450, 650));
    // The point (450, 650) lies inside the green window's rectangle, which spans x 400 to 1499 and
    // y 0 to 699.
    input->giveFocus(green);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panelHasKeyboard(); }, kPanelWaitMs));
    // Now the space goes to the green window, so the scrolling must stay off.
    input->type(XKB_KEY_space);
    settle(300);
    EXPECT_FALSE(panel->model().isScrolling());
    EXPECT_TRUE(panel->window()->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Its controls still take clicks without taking the keyboard.
    input->clickAt(globalCentre(play));
    settle();
    EXPECT_EQ(input->focus(), green);
}

TEST_F(TeleprompterPanelOnX11, ADisplayCaptureShowsTheWindowBehindItAndNoPixelOfIt) {
    XcbShareableContent content(qEnvironmentVariable("DISPLAY"));
    const auto snapshot = content.current();
    ASSERT_FALSE(snapshot.displays.empty());
    // The rectangle is widened by the shadow margin on every side. It must lie wholly inside the
    // green window, so any sample that is not green comes from the panel.
    const QRect frame = panel->frame();
    const QRect around = frame.adjusted(-TeleprompterPanelWindow::kShadowMargin,
                                        -TeleprompterPanelWindow::kShadowMargin,
                                        TeleprompterPanelWindow::kShadowMargin,
                                        TeleprompterPanelWindow::kShadowMargin);
    ASSERT_TRUE(QRect(400, 0, 1100, 700).contains(around));

    // Atomic, because the frame callback runs on the queue's thread while the test thread reads
    // the counts.
    std::atomic<int> frames{0};
    std::atomic<int> framesShowingThePanel{0};
    SerialQueue queue(QStringLiteral("com.rendivo.test.prompter"));
    ScreenStreamConfiguration configuration;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.frameRate = 10;
    configuration.showsCursor = false;
    XcbScreenStream stream(qEnvironmentVariable("DISPLAY"),
                           ScreenCaptureFilter::display(snapshot.displays.front().displayID, {qint64(getpid())}),
                           configuration);
    stream.start(
        queue,
        [&](ScreenFrame captured) {
            if (captured.status != ScreenFrameStatus::complete)
                return;
            const VideoFrame& picture = captured.frame;
            bool allGreen = true;
            // Every 8th pixel of the panel's window, shadow included.
            for (int y = around.top(); y <= around.bottom() && allGreen; y += 8) {
                // Each row starts at y * stride. Each pixel is 4 bytes in B, G, R order: at x = 8
                // the pixel begins 32 bytes into the row.
                const std::uint8_t* row = picture.planes[0].data + std::ptrdiff_t(y) * picture.planes[0].stride;
                for (int x = around.left(); x <= around.right(); x += 8) {
                    const std::uint8_t* bgra = row + std::ptrdiff_t(x) * 4;
                    // Bytes 0, 0xff, 0 in B, G, R order match kGreen. The break leaves only the
                    // inner loop; the outer loop's condition then stops at the changed allGreen.
                    if (bgra[0] != 0 || bgra[1] != 0xff || bgra[2] != 0) {
                        allGreen = false;
                        break;
                    }
                }
            }
            ++frames;
            if (!allGreen)
                ++framesShowingThePanel;
        },
        [](const Error&) {});
    // About 3 s at 10 frames per second, so several frames are expected.
    QTest::qWait(3000);
    stream.stop();
    // An empty task on the queue finishes only after any earlier callback has finished, so the
    // counts below are final.
    queue.sync([] {});
    EXPECT_GE(frames.load(), 1);
    EXPECT_EQ(framesShowingThePanel.load(), 0);
    // The panel is still shown, so the zero count does not come from it having been hidden.
    EXPECT_TRUE(panel->isVisible());

    // What the presenter sees instead: the card over the other window.
    const QImage screen = test::grabScreen(other->connection(), other->root());
    // A grab through the other client's connection sees the panel on screen. The saved crop adds
    // 40 px to the left, right and bottom.
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen.copy(around.adjusted(-40, 0, 40, 40))
                    .save(test::screenshotPath(QStringLiteral("prompter-panel.png"))));
}

}  // namespace
}  // namespace rendivo

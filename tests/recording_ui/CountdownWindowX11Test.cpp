// The countdown window on a real (private) X server: a display capture that
// leaves our process out does not contain it, and a click through its
// middle reaches the window below. The window runs in a child copy of this
// program on the private display, as the application would.

#include "recording_ui/CountdownWindow.h"

#include "platform/ScreenTestDisplay.h"
#include "platform/SerialQueue.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"
#include "FramePixels.h"
#include "WindowChild.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xtest.h>


#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace rendivo;
using rendivo::test::ScreenTestDisplay;
using rendivo::test::TestClient;
using rendivo::test::WindowChild;

namespace {

constexpr const char* kCountdownChildVariable = "RENDIVO_COUNTDOWN_CHILD";
using rendivo::test::kBelowColour;
constexpr uint32_t kOtherPid = 1;

bool isCountdownChild() { return WindowChild::isChild(kCountdownChildVariable); }

using rendivo::test::rgbAt;

// The colours at `points` of one display capture taken now: a still screen
// gives a complete frame only every second, so one capture serves every
// point it is asked about.
std::optional<std::vector<uint32_t>> coloursAt(const QString& display, uint32_t displayID,
                                               std::vector<qint64> excluded, const std::vector<QPoint>& points) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<std::vector<uint32_t>> colours;
    int seen = 0;
    SerialQueue queue(QStringLiteral("com.rendivo.test.countdown"));
    ScreenStreamConfiguration configuration;
    configuration.width = 1920;
    configuration.height = 1080;
    configuration.frameRate = 30;
    configuration.showsCursor = false;
    XcbScreenStream stream(display, ScreenCaptureFilter::display(displayID, std::move(excluded)), configuration);
    stream.start(
        queue,
        [&](ScreenFrame captured) {
            std::lock_guard hold(mutex);
            // The third complete frame: the first may predate the last paint.
            if (captured.status == ScreenFrameStatus::complete && ++seen == 3) {
                colours.emplace();
                for (const QPoint point : points)
                    colours->push_back(rgbAt(captured.frame, point.x(), point.y()));
                arrived.notify_all();
            }
        },
        [](const Error&) {});
    {
        std::unique_lock hold(mutex);
        arrived.wait_for(hold, std::chrono::seconds(10), [&] { return colours.has_value(); });
    }
    stream.stop();
    std::lock_guard hold(mutex);
    return colours;
}

// The colour at `point` of a display capture taken now.
std::optional<uint32_t> colourAt(const QString& display, uint32_t displayID, std::vector<qint64> excluded,
                                 QPoint point = QPoint(960, 540)) {
    const std::optional<std::vector<uint32_t>> colours = coloursAt(display, displayID, std::move(excluded), {point});
    return colours ? std::optional<uint32_t>(colours->front()) : std::nullopt;
}

}  // namespace

// The child's part: shows the window and keeps it until the parent closes
// its input.
TEST(CountdownWindowOnX11, Child) {
    if (!isCountdownChild())
        GTEST_SKIP() << "the child of IsLeftOutOfCapturesAndLetsClicksThrough";
    CountdownWindow window;
    window.show(QGuiApplication::primaryScreen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    QTest::qWait(600);  // past the digit's transition
    WindowChild::reportShown(QGuiApplication::focusWindow() || window.window()->isActiveWindow());
    WindowChild::waitForParent();
    window.close();
}

TEST(CountdownWindowOnX11, IsLeftOutOfCapturesAndLetsClicksThrough) {
    if (isCountdownChild())
        GTEST_SKIP();
    ScreenTestDisplay display;
    if (const QString why = WindowChild::openPrivateDisplay(display); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);

    TestClient below(display.name());
    ASSERT_TRUE(below.ok());
    const xcb_window_t window =
        below.createWindow({QRect(0, 0, 1920, 1080), kBelowColour, "Below", "below", "Below", kOtherPid, {}, true, XCB_NONE});
    const uint32_t events[] = {XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_change_window_attributes(below.connection(), window, XCB_CW_EVENT_MASK, events);
    below.sync();
    below.movePointer(1900, 1060);
    XcbShareableContent content(display.name());
    const auto snapshot = content.current();
    ASSERT_FALSE(snapshot.displays.empty());
    const uint32_t displayID = snapshot.displays.front().displayID;
    ASSERT_EQ(colourAt(display.name(), displayID, {}), kBelowColour);

    WindowChild child;
    ASSERT_TRUE(child.start(kCountdownChildVariable, display.name(), QStringLiteral("CountdownWindowOnX11.Child")))
        << child.output.constData();
    EXPECT_FALSE(child.output.contains("active")) << "the countdown window took the focus";
    const qint64 childPid = child.process.processId();

    // Seen by a capture that keeps every window, left out of one that
    // leaves the window's process out. No compositing manager runs here: the
    // window is the round plate alone, so the rest of the screen and the
    // corners of the plate's square keep what lies below, where a clear
    // full-screen window would show black.
    const std::vector<QPoint> points{QPoint(960, 540), QPoint(100, 100), QPoint(1800, 1000), QPoint(960, 300),
                                     QPoint(870, 450)};
    const std::optional<std::vector<uint32_t>> withWindow = coloursAt(display.name(), displayID, {}, points);
    ASSERT_TRUE(withWindow);
    EXPECT_NE(withWindow->front(), kBelowColour);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_EQ((*withWindow)[i], kBelowColour) << points[i].x() << "," << points[i].y();
    EXPECT_EQ(colourAt(display.name(), displayID, {childPid}), kBelowColour);

    // A click through the middle reaches the window below.
    xcb_connection_t* input = below.connection();
    xcb_test_fake_input(input, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, below.root(), 960, 540, 0);
    xcb_test_fake_input(input, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(input, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    below.sync();
    bool pressed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pressed && std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(input)) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS &&
                reinterpret_cast<xcb_button_press_event_t*>(event)->event == window)
                pressed = true;
            std::free(event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(pressed);

    EXPECT_TRUE(child.finish());
}

// The recording bar on a real (private) X server: where it sits, that the
// focused window keeps the focus, the hints that put it on every desktop
// and out of the task bar and window cycling, and that a display capture
// that leaves our process out never contains it. The bar runs in a child
// copy of this program on the private display, as the application would.

#include "recording/TakeHarness.h"

#include "platform/ScreenTestDisplay.h"
#include "platform/SerialQueue.h"
#include "platform/XcbScreenStream.h"
#include "platform/XcbShareableContent.h"
#include "recording_ui/RecordingHUDController.h"
#include "FramePixels.h"
#include "WindowChild.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace rendivo;
using namespace rendivo::test;

namespace {

constexpr const char* kHudChildVariable = "RENDIVO_HUD_CHILD";
using rendivo::test::kBelowColour;

bool isHudChild() { return WindowChild::isChild(kHudChildVariable); }

using rendivo::test::rgbAt;

struct Capture {
    std::vector<uint32_t> colours;  // at the point, of every complete frame
    int ticks = 0;                  // complete and idle frames (nothing changed)
};

// A display capture of `duration`.
Capture captureDuring(const QString& display, uint32_t displayID, std::vector<qint64> excluded, QPoint point,
                      std::chrono::milliseconds duration) {
    std::mutex mutex;
    Capture capture;
    SerialQueue queue(QStringLiteral("com.rendivo.test.hud"));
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
            if (captured.status == ScreenFrameStatus::idle)
                ++capture.ticks;
            if (captured.status != ScreenFrameStatus::complete)
                return;
            ++capture.ticks;
            capture.colours.push_back(rgbAt(captured.frame, point.x(), point.y()));
        },
        [](const Error&) {});
    std::this_thread::sleep_for(duration);
    stream.stop();
    std::lock_guard hold(mutex);
    return capture;
}

std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 64), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

bool contains(const std::vector<uint32_t>& values, uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// The child's part: shows a bar for a recording take on the doubles, tells
// its window and places, and keeps it until the parent closes its input.
TEST(RecordingHUDControllerOnX11, Child) {
    if (!isHudChild())
        GTEST_SKIP() << "the child of SitsAtTheBottomCentreOutOfFocusAndOutOfCaptures";
    TakeHarness take;
    ASSERT_TRUE(take.startRecording());
    RecordingHUDController bar(*take.coordinator);
    QScreen* screen = QGuiApplication::primaryScreen();
    bar.show(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.window()));
    QTest::qWait(500);
    const QRect available = screen->availableGeometry();
    const QByteArray details = "window " + QByteArray::number(qulonglong(bar.window()->winId())) + ' ' +
                               QByteArray::number(available.x()) + ' ' + QByteArray::number(available.y()) + ' ' +
                               QByteArray::number(available.width()) + ' ' + QByteArray::number(available.height());
    WindowChild::reportShown(QGuiApplication::focusWindow() || bar.window()->isActiveWindow(), details);
    WindowChild::waitForParent();
    bar.close();
}

TEST(RecordingHUDControllerOnX11, SitsAtTheBottomCentreOutOfFocusAndOutOfCaptures) {
    if (isHudChild())
        GTEST_SKIP();
    ScreenTestDisplay display;
    if (const QString why = WindowChild::openPrivateDisplay(display); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);

    TestClient below(display.name());
    ASSERT_TRUE(below.ok());
    const xcb_window_t window =
        below.createWindow({QRect(0, 0, 1920, 1080), kBelowColour, "Below", "below", "Below", 1, {}, true, XCB_NONE});
    below.movePointer(5, 5);
    xcb_connection_t* connection = below.connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    below.sync();

    WindowChild child;
    ASSERT_TRUE(child.start(kHudChildVariable, display.name(), QStringLiteral("RecordingHUDControllerOnX11.Child")))
        << child.output.constData();
    EXPECT_FALSE(child.output.contains("active")) << "the bar took the focus";
    const QByteArray& output = child.output;

    unsigned long barWindow = 0;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    const qsizetype at = output.indexOf("window ");
    ASSERT_GE(at, 0);
    ASSERT_EQ(std::sscanf(output.constData() + at, "window %lu %d %d %d %d", &barWindow, &ax, &ay, &aw, &ah), 5);

    // Centred, its bottom 28 px above the bottom of the available area.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_window_t(barWindow)), nullptr);
    ASSERT_TRUE(geometry);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, xcb_window_t(barWindow), below.root(), 0, 0), nullptr);
    ASSERT_TRUE(origin);
    const QRect bar(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(origin);
    std::free(geometry);
    EXPECT_LE(std::abs(bar.center().x() - (ax + aw / 2)), 1) << bar.x() << " width " << bar.width();
    EXPECT_EQ(bar.y() + bar.height(), ay + ah - 28);

    // The window that had the focus keeps it.
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->focus, window);
    std::free(focus);

    // On every desktop, out of the task bar and of window cycling.
    const std::vector<uint32_t> states = property32(connection, barWindow, below.atom("_NET_WM_STATE"));
    for (const char* state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                              "_NET_WM_STATE_ABOVE"})
        EXPECT_TRUE(contains(states, below.atom(state))) << state;
    EXPECT_EQ(property32(connection, barWindow, below.atom("_NET_WM_DESKTOP")), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_TRUE(contains(property32(connection, barWindow, below.atom("_NET_WM_WINDOW_TYPE")),
                         below.atom("_NET_WM_WINDOW_TYPE_UTILITY")));

    XcbShareableContent content(display.name());
    const auto snapshot = content.current();
    ASSERT_FALSE(snapshot.displays.empty());
    const uint32_t displayID = snapshot.displays.front().displayID;
    const QPoint inside(bar.center().x(), bar.y() + 34 + 20);  // on the bar itself, under the pill's room

    // A capture that keeps every window sees the bar; one that leaves our
    // process out never does, in any frame of 3 s (the pulsing dot repaints
    // the bar all along, which the capture must not pick up either).
    const Capture seen = captureDuring(display.name(), displayID, {}, inside, std::chrono::milliseconds(500));
    ASSERT_FALSE(seen.colours.empty());
    EXPECT_NE(seen.colours.back(), kBelowColour);
    const Capture recorded =
        captureDuring(display.name(), displayID, {child.process.processId()}, inside, std::chrono::seconds(3));
    ASSERT_FALSE(recorded.colours.empty());
    EXPECT_GE(recorded.ticks, 30) << "the capture did not run for 3 s";
    for (uint32_t colour : recorded.colours)
        ASSERT_EQ(colour, kBelowColour) << "the bar is in the capture";

    EXPECT_TRUE(child.finish());
}

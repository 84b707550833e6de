// Event capture on a real X server: presses injected with XTest travel
// through the XInput2 source into the record and the file.

#include "capture/EventCaptureService.h"

#include "capture/RecordingClock.h"
#include "platform/XTestDisplay.h"
#include "platform/XcbInputEventSource.h"
#include "platform/XcbWindowGeometrySource.h"
#include "storage/ProjectPackage.h"
#include "support/AsyncTestSupport.h"
#include "support/TempDir.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace rendivo;

namespace {

using rendivo::test::kSecondNs;
constexpr HostTimeNs kX11EventsStart = 5'000 * kSecondNs;
constexpr int kX11WaitMs = 10000;

// Counts the polls of the real window reader.
class CountingWindows : public WindowGeometrySource {
public:
    explicit CountingWindows(const QString& display) : m_real(display) {}
    std::optional<QRectF> windowBounds(std::uint32_t windowID) override {
        ++polls;
        const std::optional<QRectF> bounds = m_real.windowBounds(windowID);
        if (!bounds)
            ++misses;
        return bounds;
    }
    int polls = 0;
    int misses = 0;

private:
    XcbWindowGeometrySource m_real;
};

class EventCaptureServiceX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        const QString skip = display.open();
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        input = std::make_unique<XcbInputEventSource>(display.name());
        windows = std::make_unique<CountingWindows>(display.name());
        // A window space (100, 50, 800, 600) on the 1080-high screen.
        service = std::make_unique<EventCaptureService>(clock, CaptureSpace::window({100, 50, 800, 600}),
                                                        dir.filePath("events.json"), *input, *windows);
        clock.lock().start();
    }

    const RecordingEvents& events() const { return service->events(); }

    // Escape is recorded as "Esc": once it is there, every key before it has
    // been handled.
    void pressBarrierKey() {
        const size_t before = events().keyEvents.size();
        display.chord({XKB_KEY_Escape});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return events().keyEvents.size() > before && events().keyEvents.back().display == "Esc"; },
            kX11WaitMs));
    }

    test::XTestDisplay display;
    test::TempDir dir;
    HostTimeNs hostNow = kX11EventsStart;
    RecordingClock clock{[this] { return hostNow; }};
    std::unique_ptr<XcbInputEventSource> input;
    std::unique_ptr<CountingWindows> windows;
    std::unique_ptr<EventCaptureService> service;
};

TEST_F(EventCaptureServiceX11Test, AClickIsRecordedWithItsNormalisedPositionAndMediaTime) {
    service->start(true);
    hostNow += 2'500'000'000;
    // Root (500, 350) is the bottom-left point (500, 730): the window's centre.
    display.movePointer(500, 350);
    display.click(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events().clicks.empty(); }, kX11WaitMs));
    const ClickEvent& click = events().clicks.front();
    EXPECT_EQ(click.button, ClickEvent::Button::left);
    EXPECT_DOUBLE_EQ(click.t, 2.5);
    EXPECT_DOUBLE_EQ(click.x, 0.5);
    EXPECT_DOUBLE_EQ(click.y, 0.5);
    ASSERT_FALSE(events().mouseSamples.empty());
    EXPECT_DOUBLE_EQ(events().mouseSamples.back().x, 0.5);
    EXPECT_DOUBLE_EQ(events().mouseSamples.back().y, 0.5);
}

// How a pointer is moved just before a press: by a device (XTest motion, as
// a mouse moves it) or warped by a program (as xdotool's mousemove does).
enum class PointerMove { motion, warp };

struct MoveAndClickCase {
    const char* name;
    PointerMove move;
};

class EventCaptureServiceX11MoveAndClick : public EventCaptureServiceX11Test,
                                           public ::testing::WithParamInterface<MoveAndClickCase> {};

TEST_P(EventCaptureServiceX11MoveAndClick, AClickRightAfterAMoveIsRecordedWhereThePressWas) {
    display.movePointer(200, 350);
    service->start(false);
    // Long enough for several samples at the old place.
    QTest::qWait(200);
    // The move and the press go out together, with no wait between them.
    xcb_connection_t* c = display.connection();
    if (GetParam().move == PointerMove::motion)
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display.root(), 700, 350, 0);
    else
        xcb_warp_pointer(c, XCB_NONE, display.root(), 0, 0, 0, 0, 700, 350);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    display.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events().clicks.empty(); }, kX11WaitMs));
    // Root x 700 is 600 points into the 800-wide window.
    EXPECT_DOUBLE_EQ(events().clicks.front().x, 0.75);
    EXPECT_DOUBLE_EQ(events().clicks.front().y, 0.5);
    // The samples taken after the press never put the pointer back where
    // it was before the move, not even for one sample.
    QTest::qWait(150);
    const auto& samples = events().mouseSamples;
    const auto atPress = std::find_if(samples.begin(), samples.end(), [](const MouseSample& m) { return m.x == 0.75; });
    ASSERT_NE(atPress, samples.end());
    for (auto later = atPress; later != samples.end(); ++later)
        EXPECT_DOUBLE_EQ(later->x, 0.75) << "sample " << (later - samples.begin()) << " of " << samples.size();
}

const MoveAndClickCase kMoveAndClickCases[] = {
    {"MovedByTheDevice", PointerMove::motion},
    {"WarpedByAProgram", PointerMove::warp},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventCaptureServiceX11MoveAndClick, ::testing::ValuesIn(kMoveAndClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventCaptureServiceX11Test, KeysAreRecordedWithTheirLinuxLabels) {
    service->start(input->keyboardCaptureAllowed());
    ASSERT_TRUE(events().keyboardCaptureEnabled);
    display.chord({XKB_KEY_Shift_L, XKB_KEY_a});
    display.chord({XKB_KEY_Control_L, XKB_KEY_c});
    display.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_Delete});
    display.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_BackSpace});
    display.chord({XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_4});
    display.chord({XKB_KEY_KP_Enter});
    display.chord({XKB_KEY_Prior});
    display.chord({XKB_KEY_F5});
    display.chord({XKB_KEY_a});
    pressBarrierKey();

    std::vector<QString> labels;
    for (const KeyEvent& key : events().keyEvents)
        labels.push_back(key.display);
    const std::vector<QString> expected = {"Ctrl+C", "Super+Ctrl+Alt+Delete", "Super+Ctrl+Alt+Backspace", "Super+Shift+$", "↩", "PgUp", "F5", "Esc"};
    EXPECT_EQ(labels, expected);
}

TEST_F(EventCaptureServiceX11Test, KeysTypedIntoOurOwnWindowAreNotRecorded) {
    service->start(true);
    display.focus(display.createWindow(0, 0, 200, 200, std::uint32_t(::getpid())));
    display.chord({XKB_KEY_Control_L, XKB_KEY_s});
    // Whose window a key is aimed at is read when it is handled: a click
    // (which does not depend on the focus) shows that it has been.
    display.movePointer(1000, 600);
    display.click(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events().clicks.size() == 1; }, kX11WaitMs));
    EXPECT_TRUE(events().keyEvents.empty());
    display.focus(display.createWindow(300, 0, 200, 200));
    pressBarrierKey();
    ASSERT_EQ(events().keyEvents.size(), 1u);
}

TEST_F(EventCaptureServiceX11Test, TheStoppedFileIsSortedAndReadsBackThroughTheProjectPackage) {
    service->start(true);
    for (int i = 0; i < 4; ++i) {
        hostNow += kSecondNs / 4;
        display.movePointer(200 + 100 * i, 300);
        display.click(i % 2 ? 3 : 1);
        display.chord({XKB_KEY_Control_L, XKB_KEY_z});
        ASSERT_TRUE(QTest::qWaitFor([&] { return events().clicks.size() == size_t(i) + 1; }, kX11WaitMs));
    }
    service->recordToggle(ToggleEvent::Kind::camera, false);
    pressBarrierKey();
    // The scene director appends layouts of its own, possibly late.
    service->events().webcamLayouts.push_back({0.75, {}});
    service->events().webcamLayouts.push_back({0.25, {}});

    const RecordingEvents stopped = service->stop();
    const RecordingEvents read = ProjectPackage(dir.path()).loadEvents();
    EXPECT_EQ(read, stopped);
    EXPECT_EQ(read.clicks.size(), 4u);
    EXPECT_EQ(read.keyEvents.size(), 5u);
    EXPECT_TRUE(read.keyboardCaptureEnabled);
    auto sorted = [](const auto& list) {
        return std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
    };
    EXPECT_TRUE(sorted(stopped.mouseSamples));
    EXPECT_TRUE(sorted(stopped.clicks));
    EXPECT_TRUE(sorted(stopped.keyEvents));
    EXPECT_TRUE(sorted(stopped.webcamLayouts));
    EXPECT_DOUBLE_EQ(stopped.webcamLayouts.front().t, 0.25);
}

TEST_F(EventCaptureServiceX11Test, ADestroyedWindowIsLostOnTheThirdMissedPoll) {
    const xcb_window_t window = display.createWindow(100, 50, 800, 600);
    int losses = 0;
    int missesAtLoss = -1;
    service->setOnTrackedWindowLost([&] {
        ++losses;
        missesAtLoss = windows->misses;
    });
    service->setTrackedWindowID(window);
    service->start(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->polls >= 1; }, kX11WaitMs));
    EXPECT_EQ(windows->misses, 0);

    display.destroyWindow(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return losses == 1; }, kX11WaitMs));
    EXPECT_EQ(missesAtLoss, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->misses >= 5; }, kX11WaitMs));
    EXPECT_EQ(losses, 1);
}

}  // namespace

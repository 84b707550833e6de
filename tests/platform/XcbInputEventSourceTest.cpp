/*
 * Tests that the X input listener reports key and button presses made on a test display, which
 * XTestDisplay drives with synthetic presses. Each test opens the display and skips when it
 * cannot, builds the source on that display's name and records its keyDown and mouseDown signals
 * with spies. Key tests press Escape last as a barrier and count only what came before it, and
 * button tests use a left click the same way. Other tests cover presses aimed at windows tagged
 * with this process's id, stopping, destruction, pointer location and a server grabbed by another
 * client.
 */
#include "platform/XcbInputEventSource.h"

#include "XTestDisplay.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

using namespace rendivo;
using rendivo::test::XTestDisplay;

namespace {

// Upper bound for each wait on a delivery, in milliseconds; only a failing test waits it out.
constexpr int kWaitMs = 10000;

class XcbInputEventSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty answer means the display is usable; any other text is the reason to skip.
        const QString skip = display.open();
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        source = std::make_unique<XcbInputEventSource>(display.name());
        // Each spy entry holds one signal's arguments; the event is the first, read back with
        // value<>().
        keys = std::make_unique<QSignalSpy>(source.get(), &InputEventSource::keyDown);
        buttons = std::make_unique<QSignalSpy>(source.get(), &InputEventSource::mouseDown);
    }

    // Copies every recorded keyDown, in the order the signals arrived.
    std::vector<KeyDownEvent> keyEvents() const {
        std::vector<KeyDownEvent> out;
        for (const QList<QVariant>& args : *keys)
            out.push_back(args.at(0).value<KeyDownEvent>());
        return out;
    }

    // Presses Escape and waits for it: every press made before has then
    // been delivered (or dropped). Answers the presses before the Escape.
    std::vector<KeyDownEvent> keysBeforeBarrier() {
        display.chord({XKB_KEY_Escape});
        // qWaitFor runs this thread's event loop while polling, so the listener's queued signals
        // get delivered meanwhile.
        const bool arrived = QTest::qWaitFor(
            [&] {
                return !keys->isEmpty() &&
                       keys->last().at(0).value<KeyDownEvent>().specialKey == SpecialKey::escape;
            },
            kWaitMs);
        EXPECT_TRUE(arrived) << "the barrier key never arrived";
        std::vector<KeyDownEvent> out = keyEvents();
        // The Escape is dropped only when it arrived; otherwise the last entry is some other key
        // and stays for the caller's size check to show.
        if (arrived)
            out.pop_back();
        return out;
    }

    XTestDisplay display;
    std::unique_ptr<XcbInputEventSource> source;
    std::unique_ptr<QSignalSpy> keys;
    std::unique_ptr<QSignalSpy> buttons;
};

// One chord and what it must report: the special key, the modifiers, and the characters. The cases
// show that Shift still shapes the characters ("A", "$") while Control, Alt and Super do not
// ("c").
struct KeyCase {
    const char* name;
    std::vector<xcb_keysym_t> chord;
    SpecialKey specialKey;
    KeyModifiers modifiers;
    const char* characters;
};

// Arguments in KeyModifiers' own order; the cases expect Alt as option and Super as command.
KeyModifiers mods(bool control, bool option, bool shift, bool command) { return {control, option, shift, command}; }

// Each case's name becomes its test's name.
const KeyCase kKeyCases[] = {
    {"ShiftA", {XKB_KEY_Shift_L, XKB_KEY_a}, SpecialKey::none, mods(false, false, true, false), "A"},
    {"CtrlC", {XKB_KEY_Control_L, XKB_KEY_c}, SpecialKey::none, mods(true, false, false, false), "c"},
    {"CtrlAltSuperDelete",
     {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_Delete},
     SpecialKey::deleteForward,
     mods(true, true, false, true),
     "\x7f"},
    {"CtrlAltSuperBackSpace",
     {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_BackSpace},
     SpecialKey::deleteBackward,
     mods(true, true, false, true),
     "\b"},
    {"SuperShift4", {XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_4}, SpecialKey::none, mods(false, false, true, true), "$"},
    {"Return", {XKB_KEY_Return}, SpecialKey::returnKey, {}, "\r"},
    {"KeypadEnter", {XKB_KEY_KP_Enter}, SpecialKey::keypadEnter, {}, "\r"},
    {"ShiftTab", {XKB_KEY_Shift_L, XKB_KEY_Tab}, SpecialKey::tab, mods(false, false, true, false), ""},
    {"PriorIsPageUp", {XKB_KEY_Prior}, SpecialKey::pageUp, {}, ""},
    {"NextIsPageDown", {XKB_KEY_Next}, SpecialKey::pageDown, {}, ""},
    {"F5", {XKB_KEY_F5}, SpecialKey::f5, {}, ""},
    {"F12", {XKB_KEY_F12}, SpecialKey::f12, {}, ""},
    {"CtrlLeft", {XKB_KEY_Control_L, XKB_KEY_Left}, SpecialKey::leftArrow, mods(true, false, false, false), ""},
};

class XcbInputEventSourceKeys : public XcbInputEventSourceTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(XcbInputEventSourceKeys, ReportsTheKeyWithItsModifiersAndCharacters) {
    const KeyCase& c = GetParam();
    // True turns keyboard monitoring on as well as buttons.
    ASSERT_TRUE(source->startMonitoring(true));
    display.chord(c.chord);
    const std::vector<KeyDownEvent> events = keysBeforeBarrier();
    // Only the last, non-modifier key of a chord is reported; its modifiers ride along on that one
    // event.
    ASSERT_EQ(events.size(), 1u) << "modifier presses are not reported on their own";
    EXPECT_EQ(events[0].specialKey, c.specialKey);
    EXPECT_EQ(events[0].modifiers, c.modifiers);
    EXPECT_EQ(events[0].charactersIgnoringModifiers, QString::fromUtf8(c.characters));
    EXPECT_FALSE(events[0].isRepeat);
}

INSTANTIATE_TEST_SUITE_P(Chords, XcbInputEventSourceKeys, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(XcbInputEventSourceTest, KeysThatTypeNothingCarryTheirName) {
    ASSERT_TRUE(source->startMonitoring(true));
    display.chord({XKB_KEY_Control_L, XKB_KEY_Insert});
    const std::vector<KeyDownEvent> events = keysBeforeBarrier();
    ASSERT_EQ(events.size(), 1u);
    // Ctrl+Insert types no character, so the key is known only by keyName.
    EXPECT_EQ(events[0].charactersIgnoringModifiers, QString());
    EXPECT_EQ(events[0].keyName, QStringLiteral("Insert"));
}

TEST_F(XcbInputEventSourceTest, AHeldKeyIsReportedOnce) {
    ASSERT_TRUE(source->startMonitoring(true));
    // A second press of a key that is down, as a held key repeats, and a
    // hold long enough for the server's own auto-repeat to start.
    display.keyDown(XKB_KEY_Control_L);
    display.keyDown(XKB_KEY_x);
    // Pressing x again without a release is the repeat a held key makes.
    display.keyDown(XKB_KEY_x);
    display.sync();
    // Long enough for the server's own auto-repeat to start for the held x.
    QTest::qWait(800);
    display.keyUp(XKB_KEY_x);
    display.keyUp(XKB_KEY_Control_L);
    display.sync();
    const std::vector<KeyDownEvent> events = keysBeforeBarrier();
    // Neither the second press nor the server's repeats are reported: one event for the whole
    // hold.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].charactersIgnoringModifiers, QStringLiteral("x"));
}

// False leaves the keyboard out; clicks are still reported, so a click serves as the barrier for
// the chord pressed before it.
TEST_F(XcbInputEventSourceTest, KeysAreNotReportedWithoutKeyboardMonitoring) {
    ASSERT_TRUE(source->startMonitoring(false));
    display.chord({XKB_KEY_Control_L, XKB_KEY_c});
    display.movePointer(10, 10);
    display.click(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !buttons->isEmpty(); }, kWaitMs));
    EXPECT_TRUE(keys->isEmpty());
}

TEST_F(XcbInputEventSourceTest, KeysTypedIntoOurOwnWindowsAreNotReported) {
    // Whose window a press is aimed at is read when the press is handled, so
    // each step waits for a press that is reported before the focus or the
    // pointer moves on.
    ASSERT_TRUE(source->startMonitoring(true));
    // Only the window tagged with this process's id counts as ours; the other carries the next id,
    // so it belongs to someone else.
    const xcb_window_t own = display.createWindow(0, 0, 300, 300, std::uint32_t(::getpid()));
    const xcb_window_t other = display.createWindow(400, 0, 300, 300, std::uint32_t(::getpid()) + 1);

    display.focus(own);
    // Aimed at the focused own window, so it must not be reported.
    display.chord({XKB_KEY_Control_L, XKB_KEY_c});
    // Beyond both windows (own spans 0–300, other 400–700), so the click is reported and marks
    // that the chord was handled while own still had focus.
    display.movePointer(1000, 600);
    display.click(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons->size() == 1; }, kWaitMs));
    EXPECT_TRUE(keys->isEmpty());

    // With focus on the other window, the same kind of chord is reported.
    display.focus(other);
    display.chord({XKB_KEY_Control_L, XKB_KEY_v});
    const std::vector<KeyDownEvent> events = keysBeforeBarrier();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].charactersIgnoringModifiers, QStringLiteral("v"));
}

// An X button number and the button expected for it, or nullopt when nothing may be reported.
struct ButtonCase {
    const char* name;
    std::uint8_t button;
    std::optional<MouseButton> expected;
};

// Buttons 4 and 7 are wheel steps in X and give no event; middle and back both report as other.
const ButtonCase kButtonCases[] = {
    {"Left", 1, MouseButton::left},   {"Middle", 2, MouseButton::other}, {"Right", 3, MouseButton::right},
    {"WheelUp", 4, std::nullopt},     {"WheelRight", 7, std::nullopt},   {"Back", 8, MouseButton::other},
};

class XcbInputEventSourceButtons : public XcbInputEventSourceTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(XcbInputEventSourceButtons, ReportsButtonsAndIgnoresWheelSteps) {
    const ButtonCase& c = GetParam();
    ASSERT_TRUE(source->startMonitoring(false));
    display.movePointer(500, 500);
    display.click(c.button);
    // A left click after the case's button: wait for two events if the button is reported, else
    // for the barrier's one.
    display.click(1);  // barrier
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons->size() >= (c.expected ? 2 : 1); }, kWaitMs));
    // A short extra wait, so an unexpected late event still shows in the count; e.g. WheelUp must
    // end with size 1.
    QTest::qWait(50);
    ASSERT_EQ(buttons->size(), c.expected ? 2 : 1);
    if (c.expected) {
        EXPECT_EQ(buttons->at(0).at(0).value<MouseButton>(), *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, XcbInputEventSourceButtons, ::testing::ValuesIn(kButtonCases),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(XcbInputEventSourceTest, ClicksOnOurOwnWindowsAreNotReported) {
    ASSERT_TRUE(source->startMonitoring(true));
    // Own window at 0–300, tagged with this process's id; the focused one at 400–700 has no tag of
    // ours.
    display.createWindow(0, 0, 300, 300, std::uint32_t(::getpid()));
    display.focus(display.createWindow(400, 0, 300, 300));
    display.movePointer(100, 100);
    // A right click on the own window, which must not be reported.
    display.click(3);
    // The Escape goes to the focused other window and is reported, so it also orders the click
    // before it: by then the click was handled and dropped.
    EXPECT_TRUE(keysBeforeBarrier().empty());
    EXPECT_TRUE(buttons->isEmpty());

    // Outside every window the click is reported again.
    display.movePointer(1000, 100);
    display.click(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !buttons->isEmpty(); }, kWaitMs));
    EXPECT_EQ(buttons->at(0).at(0).value<MouseButton>(), MouseButton::left);
}

TEST_F(XcbInputEventSourceTest, NothingIsDeliveredAfterStopping) {
    ASSERT_TRUE(source->startMonitoring(true));
    // Stopped before any press is made, so the 200 ms wait below must see nothing.
    source->stopMonitoring();
    display.movePointer(600, 600);
    display.click(1);
    display.chord({XKB_KEY_Control_L, XKB_KEY_c});
    QTest::qWait(200);
    EXPECT_TRUE(buttons->isEmpty());
    EXPECT_TRUE(keys->isEmpty());

    // Monitoring can start again.
    ASSERT_TRUE(source->startMonitoring(false));
    display.click(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons->size() == 1; }, kWaitMs));
}

TEST_F(XcbInputEventSourceTest, DestroyingTheSourceWithPressesInFlightIsSafe) {
    ASSERT_TRUE(source->startMonitoring(true));
    display.movePointer(700, 700);
    display.click(1);
    display.chord({XKB_KEY_Control_L, XKB_KEY_c});
    // Let the listener hand the presses over without running this thread's
    // event loop, then drop the source before they are delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    source.reset();
    // Runs the event loop so anything still queued for the destroyed source would reach the spies
    // now.
    QTest::qWait(100);
    EXPECT_TRUE(buttons->isEmpty());
    EXPECT_TRUE(keys->isEmpty());
}

TEST_F(XcbInputEventSourceTest, PointerCountsUpwardsFromTheBottomOfThePrimaryScreen) {
    // The test display's primary screen is 1080 high, so y = 200 from the top answers 1080 − 200 =
    // 880.
    EXPECT_DOUBLE_EQ(source->primaryScreenHeight(), 1080);
    display.movePointer(100, 200);
    const std::optional<QPointF> location = source->pointerLocation();
    ASSERT_TRUE(location);
    EXPECT_DOUBLE_EQ(location->x(), 100);
    EXPECT_DOUBLE_EQ(location->y(), 880);
}

// A screen capture may hold the server grabbed for a moment: a pointer
// sample then answers the last known location instead of waiting.
TEST_F(XcbInputEventSourceTest, APointerSampleNeverWaitsForAGrabbedServer) {
    display.movePointer(100, 200);
    ASSERT_TRUE(source->pointerLocation());
    // A second client, which holds the grab while the source is sampled.
    xcb_connection_t* holder = xcb_connect(display.name().toLocal8Bit().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(holder));
    xcb_grab_server(holder);
    // A round trip on the grabbing client, so the grab is in force before the sample starts.
    free(xcb_get_input_focus_reply(holder, xcb_get_input_focus(holder), nullptr));
    // Sampled on another thread, so a sample that blocks on the grab cannot hang this one; it gets
    // five seconds.
    auto sample = std::async(std::launch::async, [&] { return source->pointerLocation(); });
    const bool answered = sample.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Ungrabbed before get(), so the future completes even if the sample did wait.
    xcb_ungrab_server(holder);
    xcb_flush(holder);
    const std::optional<QPointF> during = sample.get();
    xcb_disconnect(holder);
    EXPECT_TRUE(answered) << "the sample waited for the grab";
    ASSERT_TRUE(during);
    // 100 is the location from the sample taken before the grab.
    EXPECT_DOUBLE_EQ(during->x(), 100);
    // Once the server is free, the samples follow the pointer again.
    display.movePointer(300, 200);
    bool followed = false;
    // Polls up to 500 × 10 ms, five seconds, for the sample to reach the new x of 300.
    for (int i = 0; i < 500 && !followed; ++i) {
        const std::optional<QPointF> now = source->pointerLocation();
        followed = now && now->x() == 300;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(followed);
}

TEST_F(XcbInputEventSourceTest, KeyboardCaptureIsAllowedWithXInput2) {
    EXPECT_TRUE(source->keyboardCaptureAllowed());
}

TEST(XcbInputEventSourceWithoutDisplay, AnswersNothingAndRefusesToMonitor) {
    // A display number no server listens on: every query answers nothing, zero or false.
    XcbInputEventSource source(QStringLiteral(":99999"));
    EXPECT_FALSE(source.startMonitoring(true));
    EXPECT_FALSE(source.pointerLocation());
    EXPECT_EQ(source.primaryScreenHeight(), 0);
    EXPECT_FALSE(source.keyboardCaptureAllowed());
}

}  // namespace

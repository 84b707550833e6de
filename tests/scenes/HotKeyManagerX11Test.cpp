// Global shortcuts on a real X server: the manager on the X11 service, with
// presses injected through XTest into a private Xvfb.

#include "scenes/HotKeyManager.h"

#include "SceneTestHelpers.h"

#include "support/LogLines.h"
#include "capture/EventCaptureService.h"
#include "capture/RecordingClock.h"
#include "platform/FakeKeyboardLayout.h"
#include "platform/XTestDisplay.h"
#include "platform/XcbGlobalShortcuts.h"
#include "platform/XcbInputEventSource.h"
#include "platform/XcbWindowGeometrySource.h"
#include "support/TempDir.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace rendivo;

namespace {

// Upper bound in milliseconds for each wait on the X server; qWaitFor returns false when it runs
// out, and the ASSERTs turn that into a failure instead of a hang.
constexpr int kWaitMs = 10000;
// Modifier mask of the Ctrl+Shift default bindings as xcb_grab_key takes it; Caps Lock and Num
// Lock masks are OR-ed onto it where a test probes the lock variants.
constexpr std::uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

using rendivo::test::allActions;

// Each test gets a private X display, the X11 shortcut service on it and a manager whose handler
// appends every fired action to `pressed`, in order.
class HotKeyManagerX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty answer is the reason no display could be opened; the test is then skipped
        // rather than failed.
        const QString skip = display.open();
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        shortcuts = std::make_unique<XcbGlobalShortcuts>(display.name());
        ASSERT_TRUE(shortcuts->isAvailable());
        manager = std::make_unique<HotKeyManager>(*shortcuts, layout);
        // Actions are kept in firing order, so tests can check both how often an action fired and
        // that nothing else fired.
        manager->setHandler([this](HotKeyAction action) { pressed.push_back(action); });
    }

    long count(HotKeyAction action) const { return std::count(pressed.begin(), pressed.end(), action); }

    // Presses Ctrl+Shift and the key of `keysym`, then waits until the
    // handler has seen `expected` presses of `action`.
    bool pressCtrlShift(xcb_keysym_t keysym, HotKeyAction action, long expected) {
        display.chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, keysym});
        return QTest::qWaitFor([&] { return count(action) >= expected; }, kWaitMs);
    }

    // Grabs the key of `keysym` with `modifiers` as another client would;
    // answers the X error code, 0 when the grab was taken (and releases it).
    int grabByAnotherClient(xcb_keysym_t keysym, std::uint16_t modifiers, bool keep = false) {
        // This is the test's own connection, a different X client from the one the shortcut
        // service opened, so the server refuses its grab with BadAccess while the manager holds
        // the same key and modifiers.
        xcb_connection_t* c = display.connection();
        const xcb_keycode_t key = display.keycode(keysym);
        // The checked request waits for the server's reply; an error reply is owned by the
        // unique_ptr and freed with free.
        std::unique_ptr<xcb_generic_error_t, decltype(&free)> error(
            xcb_request_check(c, xcb_grab_key_checked(c, 1, display.root(), modifiers, key, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC)),
            &free);
        if (error)
            return error->error_code;
        // A probe grab is released at once so it cannot block a later registration; keep=true
        // leaves it in place to act as a blocking client. sync makes the ungrab reach the server
        // before anything else is sent.
        if (!keep) {
            xcb_ungrab_key(c, key, display.root(), modifiers);
            display.sync();
        }
        return 0;
    }

    test::XTestDisplay display;
    FakeKeyboardLayout layout;
    test::LogLines logs;
    std::unique_ptr<XcbGlobalShortcuts> shortcuts;
    std::unique_ptr<HotKeyManager> manager;
    std::vector<HotKeyAction> pressed;
};

TEST_F(HotKeyManagerX11Test, StartStopFiresOnceWhateverTheLocksAndHowLongItIsHeld) {
    // Only toggleRecording is enabled, so of the default bindings only its Ctrl+Shift+1 should be
    // grabbed.
    manager->registerActions(HotKey::defaultBindings(), {HotKeyAction::toggleRecording});
    EXPECT_EQ(manager->registrations().size(), 1u);
    EXPECT_TRUE(manager->failedActions().empty());
    // The manager holds Ctrl+Shift+1, so this grab fails; Ctrl+Shift+2 (togglePause's binding, as
    // the next test shows) is free because that action is not enabled.
    EXPECT_EQ(grabByAnotherClient(XKB_KEY_1, kCtrlShift), XCB_ACCESS);
    EXPECT_EQ(grabByAnotherClient(XKB_KEY_2, kCtrlShift), 0);

    ASSERT_TRUE(pressCtrlShift(XKB_KEY_1, HotKeyAction::toggleRecording, 1));

    // Num Lock on adds its modifier to every press; the press must still fire, so the manager has
    // to grab the lock variants too. It is toggled off again after.
    display.chord({XKB_KEY_Num_Lock});
    ASSERT_TRUE(pressCtrlShift(XKB_KEY_1, HotKeyAction::toggleRecording, 2));
    display.chord({XKB_KEY_Num_Lock});

    // The same with Caps Lock and the Lock mask.
    display.chord({XKB_KEY_Caps_Lock});
    ASSERT_TRUE(pressCtrlShift(XKB_KEY_1, HotKeyAction::toggleRecording, 3));
    display.chord({XKB_KEY_Caps_Lock});

    // Held for a second, past the server's auto-repeat delay.
    xcb_change_keyboard_control_value_list_t repeat{};
    // Auto-repeat is switched on so that holding the key makes the server send repeated presses;
    // the manager must still fire once for the whole hold.
    repeat.auto_repeat_mode = XCB_AUTO_REPEAT_MODE_ON;
    xcb_change_keyboard_control_aux(display.connection(), XCB_KB_AUTO_REPEAT_MODE, &repeat);
    display.keyDown(XKB_KEY_Control_L);
    display.keyDown(XKB_KEY_Shift_L);
    display.keyDown(XKB_KEY_1);
    display.sync();
    // One second exceeds the server's repeat delay, so repeats do happen while the key is down.
    QTest::qWait(1000);
    display.keyUp(XKB_KEY_1);
    display.keyUp(XKB_KEY_Shift_L);
    display.keyUp(XKB_KEY_Control_L);
    display.sync();
    // One more press: once it has arrived, any repeat of the held key has too.
    ASSERT_TRUE(pressCtrlShift(XKB_KEY_1, HotKeyAction::toggleRecording, 5));
    // Drains events already queued, so a late repeat would still show in the counts below.
    QCoreApplication::processEvents();
    EXPECT_EQ(count(HotKeyAction::toggleRecording), 5);
    // The total equals the toggleRecording count, so no other action fired either.
    EXPECT_EQ(pressed.size(), 5u);
}

TEST_F(HotKeyManagerX11Test, ACombinationHeldByAnotherClientIsRecordedAndLeavesNoGrabOfOurs) {
    // Another client holds Ctrl+Shift+9 before registration, so toggleCamera's grab must fail.
    ASSERT_EQ(grabByAnotherClient(XKB_KEY_9, kCtrlShift, true), 0);
    manager->registerActions(HotKey::defaultBindings(), allActions());
    // Each failed action maps to the X error code it got; BadAccess is 10 in the X protocol, which
    // is the number in the logged message.
    EXPECT_EQ(manager->failedActions(), (std::map<HotKeyAction, std::int32_t>{{HotKeyAction::toggleCamera, XCB_ACCESS}}));
    // The other actions keep their registrations; the failed one has none.
    EXPECT_EQ(manager->registrations().size(), 9u);
    EXPECT_EQ(logs.errors(), QStringList{"events: Could not register hotkey Ctrl+Shift+9 for toggleCamera: 10"});

    // Our variants with Caps Lock and Num Lock were released again.
    for (const int locks : {int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2})
        EXPECT_EQ(grabByAnotherClient(XKB_KEY_9, std::uint16_t(kCtrlShift | locks)), 0) << locks;
    // The remaining registrations still work: Ctrl+Shift+2 fires togglePause.
    ASSERT_TRUE(pressCtrlShift(XKB_KEY_2, HotKeyAction::togglePause, 1));
}

TEST_F(HotKeyManagerX11Test, AnEmptyEnabledSetLeavesNoGrab) {
    manager->registerActions(HotKey::defaultBindings(), allActions());
    // With every action enabled the manager holds Ctrl+Shift+1.
    EXPECT_EQ(grabByAnotherClient(XKB_KEY_1, kCtrlShift), XCB_ACCESS);
    // Registering an empty enabled set must drop every earlier grab, not just leave the set
    // unchanged.
    manager->registerActions(HotKey::defaultBindings(), {});
    EXPECT_TRUE(manager->registrations().empty());
    EXPECT_EQ(grabByAnotherClient(XKB_KEY_1, kCtrlShift), 0);
    // Super+Shift+r, the binding that reaches retakeLastSection in the next test, is free as well.
    EXPECT_EQ(grabByAnotherClient(XKB_KEY_r, XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT), 0);
}

TEST_F(HotKeyManagerX11Test, ControlIsSuperAndOptionIsAlt) {
    RecordingScene scene;
    // The scene's hotkey uses the option mask, which on X11 must be grabbed as Alt.
    scene.hotkey = HotKey{19, HotKey::optionMask};
    std::vector<QUuid> scenes;
    // The scene handler receives the id of the scene whose hotkey was pressed.
    manager->setSceneHandler([&](const QUuid& id) { scenes.push_back(id); });
    manager->registerActions(HotKey::defaultBindings(), {HotKeyAction::retakeLastSection});
    manager->registerScenes({scene}, HotKey::defaultBindings());

    // The scene firing on Alt shows the option mask was grabbed as Alt.
    display.chord({XKB_KEY_Alt_L, XKB_KEY_2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scenes.empty(); }, kWaitMs));
    EXPECT_EQ(scenes, std::vector<QUuid>{scene.id});

    // retakeLastSection's default binding uses the command mask; firing on Super+Shift+r shows it
    // was grabbed as Super.
    display.chord({XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_r});
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(HotKeyAction::retakeLastSection) == 1; }, kWaitMs));
}

TEST_F(HotKeyManagerX11Test, OurOwnShortcutsAreNotRecordedAsKeyPresses) {
    // Keyboard capture on the same display, to show that presses taken by the manager's grabs
    // never reach the recorded key events.
    XcbInputEventSource input(display.name());
    XcbWindowGeometrySource windows(display.name());
    RecordingClock clock;
    test::TempDir dir;
    EventCaptureService capture(clock, CaptureSpace::window({0, 0, 800, 600}), dir.filePath("events.json"), input,
                                windows);
    clock.lock().start();
    capture.start(input.keyboardCaptureAllowed());
    // Keyboard capture must be on; without it an empty key log below would prove nothing.
    ASSERT_TRUE(capture.events().keyboardCaptureEnabled);

    // Only toggleRecording and addChapter are enabled, so Ctrl+Shift+8 below is not grabbed and
    // reaches the capture.
    manager->registerActions(HotKey::defaultBindings(), {HotKeyAction::toggleRecording, HotKeyAction::addChapter});
    ASSERT_TRUE(pressCtrlShift(XKB_KEY_7, HotKeyAction::addChapter, 1));
    // The grabbed press with Num Lock on must not leak into the capture either.
    display.chord({XKB_KEY_Num_Lock});
    ASSERT_TRUE(pressCtrlShift(XKB_KEY_7, HotKeyAction::addChapter, 2));
    display.chord({XKB_KEY_Num_Lock});
    display.chord({XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_8});
    // Escape is a marker: once it is logged, every earlier press has been handled, so the wait
    // below can end on it.
    display.chord({XKB_KEY_Escape});
    const auto& keys = capture.events().keyEvents;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys.empty() && keys.back().display == "Esc"; }, kWaitMs));
    QStringList labels;
    for (const KeyEvent& key : keys)
        labels << key.display;
    // Only the ungrabbed chord and the marker were recorded; neither addChapter press nor the Num
    // Lock toggles show up.
    EXPECT_EQ(labels, (QStringList{"Ctrl+Shift+*", "Esc"}));
    EXPECT_EQ(pressed, (std::vector<HotKeyAction>{HotKeyAction::addChapter, HotKeyAction::addChapter}));
    capture.stop();
}

}  // namespace

// The registration rules and the press dispatch of the shortcut manager,
// against the scripted shortcut service.

#include "scenes/HotKeyManager.h"

#include "SceneTestHelpers.h"

#include "support/LogLines.h"
#include "platform/FakeGlobalShortcuts.h"
#include "platform/FakeKeyboardLayout.h"
#include "platform/XcbGlobalShortcuts.h"

#include <QCoreApplication>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

using namespace rendivo;

namespace {

using rendivo::test::kOption;
using rendivo::test::kShiftCommand;
using rendivo::test::allActions;

HotKeyBindings with(HotKeyBindings bindings, HotKeyAction action, std::optional<HotKey> hotKey) {
    if (hotKey)
        bindings[action] = *hotKey;
    else
        bindings.erase(action);
    return bindings;
}

using rendivo::test::scene;

class HotKeyManagerTest : public ::testing::Test {
protected:
    FakeGlobalShortcuts shortcuts;
    FakeKeyboardLayout layout{{{15, "r"}, {46, "m"}}};
    test::LogLines logs;
    HotKeyManager manager{shortcuts, layout};
    std::vector<HotKeyAction> pressedActions;
    std::vector<QUuid> pressedScenes;

    void SetUp() override {
        manager.setHandler([this](HotKeyAction action) { pressedActions.push_back(action); });
        manager.setSceneHandler([this](const QUuid& id) { pressedScenes.push_back(id); });
    }

    // Presses run through the event loop.
    void pressAndDeliver(std::uint32_t id) {
        shortcuts.press(id);
        QCoreApplication::processEvents();
    }
};

TEST_F(HotKeyManagerTest, DefaultBindingsRegisterTheTenActionsUnderIdsOneToTen) {
    manager.registerActions(HotKey::defaultBindings(), allActions());
    EXPECT_EQ(shortcuts.registeredIDs(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(manager.failedActions().empty());
    EXPECT_TRUE(logs.errors().empty());
    ASSERT_EQ(manager.registrations().size(), 10u);
    for (const auto& [id, registration] : manager.registrations()) {
        EXPECT_EQ(registration.action, allHotKeyActions()[id - 1]);
        EXPECT_EQ(shortcuts.shortcutOf(id), HotKey::defaultBindings().at(registration.action));
    }
}

struct RegistrationCase {
    std::string_view name;
    HotKeyBindings bindings;
    std::set<HotKeyAction> enabled;
    std::vector<std::uint32_t> registeredIDs;
    std::map<HotKeyAction, std::int32_t> failures;
    QStringList logLines;
};

const HotKeyBindings kMistakeOnPause =
    with(HotKey::defaultBindings(), HotKeyAction::markMistake, HotKey{19, kShiftCommand});

const RegistrationCase kRegistrationCases[] = {
    {"boundTwiceLaterActionSkipped", kMistakeOnPause, allActions(), {1, 2, 3, 4, 5, 6, 7, 9, 10},
     {{HotKeyAction::markMistake, -9878}},
     {"events: Hotkey Ctrl+Shift+2 is bound twice; markMistake skipped"}},
    {"boundTwiceJudgedOverAllBindings", kMistakeOnPause, {HotKeyAction::markMistake}, {},
     {{HotKeyAction::markMistake, -9878}},
     {"events: Hotkey Ctrl+Shift+2 is bound twice; markMistake skipped"}},
    {"shiftAloneIsNotEnough",
     with(HotKey::defaultBindings(), HotKeyAction::toggleCamera, HotKey{96, HotKey::shiftMask}),
     {HotKeyAction::toggleCamera}, {}, {{HotKeyAction::toggleCamera, -50}},
     {"events: Hotkey for toggleCamera has no Ctrl/Super/Alt or an invalid key; skipped"}},
    {"keyCodeBeyondTheKeyboard",
     with(HotKey::defaultBindings(), HotKeyAction::toggleCamera, HotKey{128, kShiftCommand}),
     {HotKeyAction::toggleCamera, HotKeyAction::togglePause}, {2}, {{HotKeyAction::toggleCamera, -50}},
     {"events: Hotkey for toggleCamera has no Ctrl/Super/Alt or an invalid key; skipped"}},
    {"enabledActionWithoutBinding", with(HotKey::defaultBindings(), HotKeyAction::addChapter, std::nullopt),
     allActions(), {1, 2, 4, 5, 6, 7, 8, 9, 10}, {}, {}},
    {"onlyStartStopWhileIdle", HotKey::defaultBindings(), {HotKeyAction::toggleRecording}, {1}, {}, {}},
    {"emptyEnabledSet", HotKey::defaultBindings(), {}, {}, {}, {}},
};

class HotKeyManagerRegistration : public HotKeyManagerTest,
                                  public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(HotKeyManagerRegistration, FollowsTheRules) {
    const RegistrationCase& c = GetParam();
    // An earlier pass with everything registered is replaced as a whole.
    manager.registerActions(HotKey::defaultBindings(), allActions());
    logs.clear();
    manager.registerActions(c.bindings, c.enabled);
    EXPECT_EQ(shortcuts.registeredIDs(), c.registeredIDs);
    EXPECT_EQ(manager.failedActions(), c.failures);
    EXPECT_EQ(logs.errors(), c.logLines);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotKeyManagerRegistration, ::testing::ValuesIn(kRegistrationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotKeyManagerTest, RefusalsOfTheServiceAreRecordedAndThePassGoesOn) {
    shortcuts.refuse({25, kShiftCommand}, 10);
    shortcuts.succeedWithoutReference({29, kShiftCommand});
    manager.registerActions(HotKey::defaultBindings(), allActions());
    EXPECT_EQ(manager.failedActions(),
              (std::map<HotKeyAction, std::int32_t>{{HotKeyAction::toggleCamera, 10}, {HotKeyAction::toggleWhiteboard, 0}}));
    EXPECT_EQ(shortcuts.registeredIDs(), (std::vector<std::uint32_t>{1, 2, 3, 4, 7, 8, 9, 10}));
    EXPECT_EQ(logs.errors(), (QStringList{"events: Could not register hotkey Ctrl+Shift+9 for toggleCamera: 10",
                                          "events: Could not register hotkey Ctrl+Shift+0 for toggleWhiteboard: 0"}));

    // Unregistering keeps the failures of the last pass.
    manager.unregisterActions();
    EXPECT_TRUE(shortcuts.registeredIDs().empty());
    EXPECT_EQ(manager.failedActions().size(), 2u);
}

TEST_F(HotKeyManagerTest, ScenesConflictingWithAnEarlierSceneOrAnActionAreSkipped) {
    manager.registerActions(HotKey::defaultBindings(), {HotKeyAction::toggleRecording});
    const std::vector<RecordingScene> scenes = {
        scene("A", HotKey{18, kOption}), scene("B", HotKey{18, kOption}), scene("C", HotKey{19, kOption}),
        scene("Chapter", HotKey{26, kShiftCommand}), scene("None", std::nullopt),
        scene("ShiftOnly", HotKey{20, HotKey::shiftMask}), scene("Refused", HotKey{21, kOption})};
    shortcuts.refuse({21, kOption}, 10);
    manager.registerScenes(scenes, HotKey::defaultBindings());

    EXPECT_EQ(shortcuts.registeredIDs(), (std::vector<std::uint32_t>{1, 1000, 1002}));
    EXPECT_EQ(manager.sceneRegistrations().at(1000).sceneID, scenes[0].id);
    EXPECT_EQ(manager.sceneRegistrations().at(1002).sceneID, scenes[2].id);
    EXPECT_EQ(manager.failedScenes(), (std::map<QUuid, std::int32_t>{{scenes[1].id, -9878},
                                                                      {scenes[3].id, -9878},
                                                                      {scenes[5].id, -50},
                                                                      {scenes[6].id, 10}}));
    EXPECT_EQ(logs.errors(), (QStringList{"events: Scene shortcut Alt+1 conflicts; scene 2 skipped",
                                          "events: Scene shortcut Ctrl+Shift+7 conflicts; scene 4 skipped",
                                          "events: Scene 6 shortcut is not registrable; skipped",
                                          "events: Could not register scene shortcut Alt+4: 10"}));

    manager.unregisterScenes();
    EXPECT_EQ(shortcuts.registeredIDs(), (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(manager.failedScenes().empty());
}

TEST_F(HotKeyManagerTest, TwoScenesSharingAnIdRegisterOnce) {
    RecordingScene first = scene("A", HotKey{18, kOption});
    RecordingScene second = scene("B", HotKey{19, kOption});
    second.id = first.id;
    manager.registerScenes({first, second}, HotKey::defaultBindings());
    EXPECT_EQ(shortcuts.registeredIDs(), (std::vector<std::uint32_t>{1000}));
    EXPECT_EQ(manager.failedScenes(), (std::map<QUuid, std::int32_t>{{first.id, -50}}));
    EXPECT_EQ(logs.errors(), QStringList{"events: Scene 2 shortcut is not registrable; skipped"});
}

TEST_F(HotKeyManagerTest, PressesReachTheHandlersOnTheGuiThreadAgainstTheCurrentTables) {
    manager.registerActions(HotKey::defaultBindings(), allActions());
    const std::vector<RecordingScene> scenes = {scene("A", HotKey{18, kOption}), scene("B", HotKey{19, kOption})};
    manager.registerScenes(scenes, HotKey::defaultBindings());

    // The service calls its handler on a thread of its own; nothing runs
    // until the GUI thread gets to it.
    std::thread([this] {
        shortcuts.press(1);
        shortcuts.press(1001);
    }).join();
    EXPECT_TRUE(pressedActions.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(pressedActions, std::vector<HotKeyAction>{HotKeyAction::toggleRecording});
    EXPECT_EQ(pressedScenes, std::vector<QUuid>{scenes[1].id});

    // A press delivered just before a new pass is looked up in the new
    // tables: id 1 is now a different action, 1001 is gone.
    shortcuts.press(1);
    shortcuts.press(1001);
    manager.unregisterScenes();
    manager.registerActions(with(HotKey::defaultBindings(), HotKeyAction::toggleRecording, std::nullopt),
                            allActions());
    QCoreApplication::processEvents();
    EXPECT_EQ(pressedActions.size(), 1u);
    EXPECT_EQ(pressedScenes.size(), 1u);

    pressAndDeliver(2);
    pressAndDeliver(1003);
    pressAndDeliver(77);
    EXPECT_EQ(pressedActions, (std::vector<HotKeyAction>{HotKeyAction::toggleRecording, HotKeyAction::togglePause}));
    EXPECT_EQ(pressedScenes.size(), 1u);
}

TEST_F(HotKeyManagerTest, TeardownRemovesTheHandlerAndEveryRegistration) {
    auto own = std::make_unique<HotKeyManager>(shortcuts, layout);
    EXPECT_TRUE(shortcuts.hasPressHandler());
    own->registerActions(HotKey::defaultBindings(), allActions());
    own->registerScenes({scene("A", HotKey{18, kOption})}, HotKey::defaultBindings());
    own.reset();
    EXPECT_TRUE(shortcuts.registeredIDs().empty());
    EXPECT_FALSE(shortcuts.hasPressHandler());
}

TEST(HotKeyManagerWithoutListener, LogsWhyAndStaysUsable) {
    FakeGlobalShortcuts shortcuts;
    shortcuts.failInstall("no display");
    FakeKeyboardLayout layout;
    test::LogLines logs;
    HotKeyManager manager(shortcuts, layout);
    EXPECT_FALSE(manager.hasPressHandler());
    EXPECT_EQ(logs.errors(), QStringList{"events: Could not install the global shortcut listener: no display"});
    manager.registerActions(HotKey::defaultBindings(), {HotKeyAction::toggleRecording});
    EXPECT_EQ(shortcuts.registeredIDs(), std::vector<std::uint32_t>{1});
}

TEST(HotKeyManagerWithoutDisplay, RecordsAFailureForEveryEnabledAction) {
    // A display number no server listens on.
    XcbGlobalShortcuts shortcuts(QStringLiteral(":65000"));
    ASSERT_FALSE(shortcuts.isAvailable());
    FakeKeyboardLayout layout;
    test::LogLines logs;
    HotKeyManager manager(shortcuts, layout);
    EXPECT_FALSE(manager.hasPressHandler());
    manager.registerActions(HotKey::defaultBindings(), {HotKeyAction::toggleRecording, HotKeyAction::addChapter});
    manager.registerScenes({scene("A", HotKey{18, kOption})}, HotKey::defaultBindings());
    EXPECT_TRUE(manager.registrations().empty());
    EXPECT_EQ(manager.failedActions(),
              (std::map<HotKeyAction, std::int32_t>{{HotKeyAction::toggleRecording, GlobalShortcuts::unavailableStatus},
                                                     {HotKeyAction::addChapter, GlobalShortcuts::unavailableStatus}}));
    EXPECT_EQ(manager.failedScenes().size(), 1u);
    const QStringList lines = logs.errors();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("events: Could not install the global shortcut listener: global shortcuts need an X11 display"))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "events: Could not register hotkey Ctrl+Shift+1 for toggleRecording: -1");
}

}  // namespace

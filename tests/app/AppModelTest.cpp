/*
 * Tests AppModel as built by AppFixture on test doubles. Parameterized tables check the first
 * route, hot-key dispatch by recorder state and route, and activation during a take. Single tests
 * cover change-only notifications, the services built at construction and the coordinator's idle,
 * finished and error callbacks. Others cover shortcut registration inside and outside a take, and
 * a real take driven by shortcuts on a timer-advanced clock. The last group checks how remembering
 * a take's choices writes settings and keeps or clears the active preset.
 */
#include "AppFixture.h"

#include "recording/HeadlessStandIns.h"
#include "support/AsyncTestSupport.h"

#include <QTest>

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace rendivo::test {
namespace {

// ---- The first route ----

struct FirstRouteCase {
    std::string_view name;
    PermissionStatus screenRecording;
    bool completedOnboarding;
    AppRoute::Case expected;
};

// Completed onboarding leads home whatever the permission. Without onboarding, only a granted
// screen-recording permission leads home, and a status not yet determined is treated like a
// denial.
const FirstRouteCase kFirstRouteCases[] = {
    {"DeniedNeverOnboarded", PermissionStatus::denied, false, AppRoute::Case::permissions},
    {"GrantedNeverOnboarded", PermissionStatus::granted, false, AppRoute::Case::home},
    {"DeniedOnboarded", PermissionStatus::denied, true, AppRoute::Case::home},
    {"NoStatusNeverOnboarded", PermissionStatus::notDetermined, false, AppRoute::Case::permissions},
};

class FirstRoute : public ::testing::TestWithParam<FirstRouteCase> {};

TEST_P(FirstRoute, FollowsScreenRecordingAndOnboarding) {
    const FirstRouteCase& c = GetParam();
    AppFixture app;
    app.probe.set(PermissionKind::screenRecording, c.screenRecording);
    app.presetSettings([&](AppSettingsData& d) { d.hasCompletedOnboarding = c.completedOnboarding; });
    AppModel& model = app.build();
    EXPECT_EQ(model.route().kind(), c.expected);
    // The statuses were read once at construction.
    EXPECT_EQ(model.permissions().statuses().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(AppModel, FirstRoute, ::testing::ValuesIn(kFirstRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Notification rules and construction ----

TEST(AppModel, NotifiesRouteNoticeAndTabOnlyOnChangeAndErrorsAlways) {
    AppFixture app;
    AppModel& model = app.build();
    QSignalSpy routes(&model, &AppModel::routeChanged);
    QSignalSpy notices(&model, &AppModel::recordingNoticeChanged);
    QSignalSpy errors(&model, &AppModel::presentedErrorChanged);
    QSignalSpy tabs(&model, &AppModel::requestedSettingsTabChanged);

    // The fixture grants every permission, so the first route is already home, and setting home
    // again emits nothing.
    model.setRoute(AppRoute::home());
    EXPECT_EQ(routes.count(), 0);
    const QUuid project = QUuid::createUuid();
    // Setting the same editor route twice emits once, and an editor route for another project
    // counts as a change.
    model.setRoute(AppRoute::editor(project));
    model.setRoute(AppRoute::editor(project));
    EXPECT_EQ(routes.count(), 1);
    model.setRoute(AppRoute::editor(QUuid::createUuid()));
    EXPECT_EQ(routes.count(), 2);

    model.setRecordingNotice(QStringLiteral("a"));
    model.setRecordingNotice(QStringLiteral("a"));
    EXPECT_EQ(notices.count(), 1);

    model.setRequestedSettingsTab(SettingsTab::presets);
    model.setRequestedSettingsTab(SettingsTab::presets);
    EXPECT_EQ(tabs.count(), 1);

    // Errors are emitted on every set, even when they are equal, so the same error can be
    // presented again.
    model.setPresentedError(RendivoError::noDisplayAvailable());
    model.setPresentedError(RendivoError::noDisplayAvailable());
    EXPECT_EQ(errors.count(), 2);
}

TEST(AppModel, BuildsItsServicesOnTheLibraryFolderWithoutAMigrationReport) {
    AppFixture app;
    AppModel& model = app.build();
    EXPECT_FALSE(model.libraryMigration().has_value());
    // The projects folder is Library/Projects under the library path that the fixture presets.
    EXPECT_EQ(model.projectStore().projectsDirectory(), app.dir.filePath(QStringLiteral("Library/Projects")));
    // Only the start/stop shortcut answers outside a take.
    EXPECT_EQ(app.shortcuts.registeredIDs(), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(app.shortcuts.hasPressHandler());
}

// ---- The coordinator's callbacks ----

TEST(AppModel, IdleJoinsTheWarningsAndKeepsTheNoticeWithoutWarnings) {
    AppFixture app;
    AppModel& model = app.build();
    // With no warnings, the idle callback leaves the notice unset.
    model.recorder().onIdle()();
    EXPECT_FALSE(model.recordingNotice().has_value());

    const QStringList warnings{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    model.recorder().setWarnings(warnings);
    model.recorder().onIdle()();
    // The warnings are joined with blank lines between them, and the recorder keeps its own list.
    EXPECT_EQ(model.recordingNotice(), QStringLiteral("one\n\ntwo\n\nthree"));
    EXPECT_EQ(model.recorder().warnings(), warnings);

    model.recorder().setWarnings({});
    model.recorder().onIdle()();
    // An idle callback with no warnings keeps the earlier notice rather than clearing it.
    EXPECT_EQ(model.recordingNotice(), QStringLiteral("one\n\ntwo\n\nthree"));
}

TEST(AppModel, FinishedTakeOpensItsEditor) {
    AppFixture app;
    AppModel& model = app.build();
    ProjectStore::Entry entry;
    entry.project.id = QUuid::createUuid();
    model.recorder().onFinished()(entry);
    EXPECT_EQ(model.route(), AppRoute::editor(entry.project.id));
}

// A failed start's error reaches the model once, whichever of the start
// and the idle callback takes it first: the fixture lists no display, so a
// real start fails in its preparation.
TEST(AppModel, RecorderErrorIsMovedOnceByWhicheverComesFirst) {
    // Both orderings are run, with and without an extra idle callback. The error is moved out of
    // the recorder, so the recorder is left without one and the model emits it only once.
    for (const bool extraIdle : {false, true}) {
        AppFixture app;
        AppModel& model = app.build();
        QSignalSpy errors(&model, &AppModel::presentedErrorChanged);
        QCoro::waitFor(model.startRecording(RecordingConfiguration{}));
        if (extraIdle)
            model.recorder().onIdle()();
        EXPECT_EQ(errors.count(), 1) << "extra idle: " << extraIdle;
        ASSERT_TRUE(model.presentedError().has_value());
        EXPECT_EQ(model.presentedError()->errorCase(), RendivoError::Case::noDisplayAvailable);
        EXPECT_FALSE(model.recorder().presentedError().has_value());
    }
}

// Builds a configuration from the current settings with an empty source selection.
RecordingConfiguration configurationFromSettingsOf(AppModel& model) {
    return model.settings().makeRecordingConfiguration(CaptureSourceSelection{});
}

// ---- Shortcuts ----

struct HotKeyCase {
    std::string_view name;
    RecordingState state;
    AppRoute route;
    HotKeyAction action;
    AppRoute expectedRoute;
    bool expectRefresh;
    bool expectActivation;
};

// A refresh means the probe is read four times when New Recording opens from Home. Already being
// on New Recording only brings the window forward. Preparing and stopping ignore the start
// shortcut, and a countdown ignores pause and chapter.
const HotKeyCase kHotKeyCases[] = {
    // The window may be minimized or behind another program's: the press
    // brings it back, though the screen is New Recording already.
    {"StartFromNewRecordingBringsTheWindowBack", RecordingState::idle(), AppRoute::newRecording(),
     HotKeyAction::toggleRecording, AppRoute::newRecording(), false, true},
    {"StartFromHomeOpensNewRecording", RecordingState::idle(), AppRoute::home(), HotKeyAction::toggleRecording,
     AppRoute::newRecording(), true, true},
    {"StartDuringPreparationIsIgnored", RecordingState::preparing(), AppRoute::home(), HotKeyAction::toggleRecording,
     AppRoute::home(), false, false},
    {"StartWhileStoppingIsIgnored", RecordingState::stopping(), AppRoute::home(), HotKeyAction::toggleRecording,
     AppRoute::home(), false, false},
    {"PauseDuringCountdownDoesNothing", RecordingState::countdown(2), AppRoute::home(), HotKeyAction::togglePause,
     AppRoute::home(), false, false},
    {"ChapterDuringCountdownDoesNothing", RecordingState::countdown(2), AppRoute::home(), HotKeyAction::addChapter,
     AppRoute::home(), false, false},
};

class HotKeyDispatch : public ::testing::TestWithParam<HotKeyCase> {};

TEST_P(HotKeyDispatch, ActsByRecorderStateAndRoute) {
    const HotKeyCase& c = GetParam();
    AppFixture app;
    AppModel& model = app.build();
    model.setRoute(c.route);
    model.recorder().setState(c.state);
    // The probe's calls are cleared here so that only the reads made by handleHotKey are counted.
    app.probe.clearCalls();

    model.handleHotKey(c.action);

    EXPECT_EQ(model.route(), c.expectedRoute);
    EXPECT_EQ(app.activations, c.expectActivation ? 1 : 0);
    EXPECT_EQ(app.probe.calls().size(), c.expectRefresh ? 4 : 0);
    // No case changes the recorder's state or adds a chapter.
    EXPECT_EQ(model.recorder().state(), c.state);
    EXPECT_EQ(model.recorder().chapterCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(AppModel, HotKeyDispatch, ::testing::ValuesIn(kHotKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second launch asks for the application: while idle the main window
// comes to the front; from a take's start to its end the presenter's screen
// and focus stay as they are, and only the bar, if any, comes up.
struct ActivationCase {
    std::string_view name;
    RecordingState state;
    bool withBar;
    bool expectActivation;
    int expectBarRaises;
};

const ActivationCase kActivationCases[] = {
    {"IdleBringsTheMainWindow", RecordingState::idle(), false, true, 0},
    {"PreparingLeavesTheScreen", RecordingState::preparing(), false, false, 0},
    {"CountdownLeavesTheScreen", RecordingState::countdown(3), false, false, 0},
    {"RecordingRaisesOnlyTheBar", RecordingState::recording(), true, false, 1},
    {"PausedRaisesOnlyTheBar", RecordingState::paused(), true, false, 1},
    {"StoppingLeavesTheScreen", RecordingState::stopping(), false, false, 0},
};

class ApplicationActivation : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(ApplicationActivation, FollowsTheTake) {
    const ActivationCase& c = GetParam();
    AppFixture app;
    AppModel& model = app.build();
    HeadlessRecordingBar* bar = nullptr;
    if (c.withBar) {
        auto owned = std::make_unique<HeadlessRecordingBar>();
        bar = owned.get();
        model.recorder().setHud(std::move(owned));
    }
    model.recorder().setState(c.state);

    model.activateApplication();

    EXPECT_EQ(app.activations, c.expectActivation ? 1 : 0);
    if (bar) {
        EXPECT_EQ(bar->raises(), c.expectBarRaises);
    }
    // The bar is removed and the recorder set back to idle before the fixture goes out of scope.
    model.recorder().setHud(nullptr);
    model.recorder().setState(RecordingState::idle());
}

INSTANTIATE_TEST_SUITE_P(AppModel, ApplicationActivation, ::testing::ValuesIn(kActivationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppModel, PressOfTheStartShortcutReachesTheModel) {
    AppFixture app;
    AppModel& model = app.build();
    // ID 1 is the start/stop shortcut. The test waits because the press reaches the model
    // asynchronously.
    app.shortcuts.press(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.route() == AppRoute::newRecording(); }));
    EXPECT_EQ(app.activations, 1);
}

TEST(AppModel, ChangedBindingWhileIdleRegistersOnlyTheStartShortcutAgain) {
    AppFixture app;
    AppModel& model = app.build();
    const HotKey changed{0x0F, 0x1000 | 0x800};  // Ctrl+Alt+R
    model.settings().update([&](AppSettingsData& d) { d.hotKeys[HotKeyAction::toggleRecording] = changed; });
    model.registerHotKeys();
    // Rebinding while idle replaces the shortcut under the same ID 1 rather than adding another.
    EXPECT_EQ(app.shortcuts.registeredIDs(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(app.shortcuts.shortcutOf(1), changed);
}

TEST(AppModel, TakeRegistersEveryActionAndItsScenesUntilIdle) {
    AppFixture app;
    AppModel& model = app.build();
    RecordingScene scene;
    scene.name = QStringLiteral("Intro");
    scene.hotkey = HotKey{0x12, 0x1000 | 0x800};  // Ctrl+Alt+1
    model.recorder().setScenes({scene});
    model.recorder().setState(RecordingState::recording());
    model.registerHotKeys();
    // During a take, IDs 1 to 10 are registered along with 1000 for the single scene, eleven
    // registrations in all.
    EXPECT_EQ(app.shortcuts.registeredIDs(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1000}));

    model.recorder().setState(RecordingState::idle());
    model.recorder().onIdle()();
    // Back to idle, the onIdle callback drops everything except the start/stop shortcut and
    // forgets the scene registrations.
    EXPECT_EQ(app.shortcuts.registeredIDs(), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(model.hotKeys().sceneRegistrations().empty());
}

// The start/stop and annotate shortcuts on real takes of the doubles: the
// manual clock is moved on by a timer so that the countdown and the stop's
// waits go by.
TEST(AppModel, ShortcutsDriveARunningTake) {
    AppFixture app;
    // Two displays are offered here, so a real start finds a display, unlike the fixture's default
    // of none.
    app.parts.content.offerTwoDisplays(QSizeF(320, 240));
    AppModel& model = app.build();
    QTimer clock;
    // Every 5 ms of real time moves the manual clock 25 ms on, so the countdown and the stop's
    // waits pass quickly.
    QObject::connect(&clock, &QTimer::timeout, [&] { app.parts.time.advance(25'000'000); });
    clock.start(5);
    RecordingConfiguration configuration =
        model.settings().makeRecordingConfiguration(CaptureSourceSelection::display(1, QStringLiteral("Main")));
    // Only the screen is captured, with the camera and both audio sources switched off.
    configuration.cameraEnabled = false;
    configuration.microphoneEnabled = false;
    configuration.systemAudioEnabled = false;
    const auto stateIs = [&](RecordingState::Case c) { return model.recorder().state().is(c); };

    // Pressed during the countdown, the shortcut ends the take before it records.
    QCoro::Task<> first = model.startRecording(configuration);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateIs(RecordingState::Case::countdown); }, 30000));
    model.handleHotKey(HotKeyAction::toggleRecording);
    EXPECT_TRUE(model.recorder().stopRequestedDuringCountdown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateIs(RecordingState::Case::idle); }, 30000));

    // While recording, annotate toggles the mode and the shortcut stops the take.
    QCoro::Task<> second = model.startRecording(configuration);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateIs(RecordingState::Case::recording); }, 30000));
    model.handleHotKey(HotKeyAction::toggleAnnotate);
    EXPECT_EQ(model.recorder().annotationMode(), AnnotationMode::annotate);
    model.handleHotKey(HotKeyAction::toggleAnnotate);
    EXPECT_EQ(model.recorder().annotationMode(), AnnotationMode::interact);
    model.handleHotKey(HotKeyAction::toggleRecording);
    // The stop is given a longer timeout than the start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stateIs(RecordingState::Case::idle); }, 60000));
}

// A start refused for screen recording hands its error to the model once,
// through the start or the idle callback.
TEST(AppModel, RefusedStartReachesTheModelOnce) {
    AppFixture app;
    // The permission is denied but onboarding is complete, so the model is built and the start is
    // then refused for screen recording.
    app.probe.set(PermissionKind::screenRecording, PermissionStatus::denied);
    app.presetSettings([](AppSettingsData& d) { d.hasCompletedOnboarding = true; });
    AppModel& model = app.build();
    QSignalSpy errors(&model, &AppModel::presentedErrorChanged);
    QCoro::waitFor(model.startRecording(configurationFromSettingsOf(model)));
    EXPECT_EQ(errors.count(), 1);
    ASSERT_TRUE(model.presentedError().has_value());
    EXPECT_EQ(model.presentedError()->errorCase(), RendivoError::Case::screenRecordingPermissionDenied);
    EXPECT_FALSE(model.recorder().presentedError().has_value());
    EXPECT_TRUE(model.recorder().state().is(RecordingState::Case::idle));
}

// ---- Remembering a take's choices ----

TEST(AppModel, RememberingTheCurrentDefaultsKeepsTheActivePreset) {
    AppFixture app;
    AppModel& model = app.build();
    model.settings().applyPreset(RecordingPreset::tutorial());
    ASSERT_EQ(model.settings().data().activePresetID, RecordingPreset::tutorialID());

    RecordingConfiguration same = configurationFromSettingsOf(model);
    same.handGestureUndo = !model.settings().data().handGestureUndo;  // never written back
    // Apart from a field that is not written back, the configuration matches the preset's
    // settings, so the preset stays active.
    model.rememberRecordingDefaults(same);
    EXPECT_EQ(model.settings().data().activePresetID, RecordingPreset::tutorialID());
    EXPECT_EQ(model.settings().data().handGestureUndo, !same.handGestureUndo);
}

TEST(AppModel, RememberingAChangedToggleClearsTheActivePreset) {
    AppFixture app;
    AppModel& model = app.build();
    model.settings().applyPreset(RecordingPreset::tutorial());
    RecordingConfiguration changed = configurationFromSettingsOf(model);
    // A toggle that now differs from the preset is written as the new default, and the preset is
    // no longer active.
    changed.cameraEnabled = !changed.cameraEnabled;
    model.rememberRecordingDefaults(changed);
    EXPECT_EQ(model.settings().data().cameraEnabledByDefault, changed.cameraEnabled);
    EXPECT_FALSE(model.settings().data().activePresetID.has_value());
}

TEST(AppModel, RememberingWithoutScriptKeepsTheDraft) {
    AppFixture app;
    AppModel& model = app.build();
    model.settings().update([](AppSettingsData& d) { d.draftScript.text = QStringLiteral("Hello"); });
    RecordingConfiguration configuration = configurationFromSettingsOf(model);
    // A configuration without a script leaves the draft as it was. The quality is flipped so that
    // the call still has a change to write, and that change is saved.
    configuration.script.reset();
    configuration.quality =
        configuration.quality == RecordingQuality::native ? RecordingQuality::hd1080 : RecordingQuality::native;
    model.rememberRecordingDefaults(configuration);
    EXPECT_EQ(model.settings().data().draftScript.text, QStringLiteral("Hello"));
    EXPECT_EQ(model.settings().data().quality, configuration.quality);

    // A configuration that carries a script replaces the draft with that script's text.
    configuration.script = TeleprompterScript{};
    configuration.script->text = QStringLiteral("New");
    model.rememberRecordingDefaults(configuration);
    EXPECT_EQ(model.settings().data().draftScript.text, QStringLiteral("New"));
}

}  // namespace
}  // namespace rendivo::test

// Starting a take from the New Recording form: when the Start button and
// Return act, the hint, the load-error banner, the source a take starts
// on, what is stored and registered first, and the permission hint.

#include "FormFixture.h"

#include "recording_ui/NewRecordingStart.h"
#include "scenes/SceneListRules.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace rendivo;
using namespace rendivo::test;

namespace {

struct EnableCase {
    const char* name;
    RecordingState state;
    bool loadError;
    bool enabled;
    bool busy;
};

const EnableCase kEnableCases[] = {
    {"Idle", RecordingState::idle(), false, true, false},
    {"Preparing", RecordingState::preparing(), false, false, true},
    {"Countdown", RecordingState::countdown(2), false, false, false},
    {"Recording", RecordingState::recording(), false, false, false},
    {"Paused", RecordingState::paused(), false, false, false},
    {"Stopping", RecordingState::stopping(), false, false, false},
    {"IdleWithLoadError", RecordingState::idle(), true, false, false},
};

class NewRecordingStartButton : public ::testing::TestWithParam<EnableCase> {};

TEST_P(NewRecordingStartButton, ActsOnlyWhileIdleWithoutLoadError) {
    const EnableCase& c = GetParam();
    FormFixture fixture;
    // The failure is set before show() so that the form's first load already fails and the banner
    // case sees the error.
    if (c.loadError)
        fixture.app.parts.content.failWith(Error(QStringLiteral("X11"), 2, QStringLiteral("connection lost")));
    NewRecordingForm& form = fixture.show();
    // The state is forced after show(), so the form has to react to a coordinator change rather
    // than to its starting state.
    fixture.model().recorder().setState(c.state);

    auto* start = fixture.child<QPushButton>("startRecording");
    EXPECT_EQ(start->isEnabled(), c.enabled);
    EXPECT_EQ(fixture.shown("preparing"), c.busy);
    EXPECT_EQ(fixture.shown("loadErrorBanner"), c.loadError);
    // Enabled rows end here, because Return on an enabled form would start a take; that path is
    // covered by ReturnStartsATakeWhileIdle.
    if (c.enabled)
        return;
    // Neither Return nor a direct call starts anything.
    QSignalSpy stateChanges(&fixture.model().recorder(), &RecordingCoordinator::stateChanged);
    form.activateWindow();
    // Key events reach only the active window; without this wait Return might never arrive, and a
    // zero count would then prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_Return);
    // Calling startRecording directly checks that the method itself refuses to start, not only
    // that the disabled button does.
    form.startRecording();
    // The short wait lets any queued reaction to the key or the call run before the spy is read.
    QTest::qWait(20);
    EXPECT_EQ(stateChanges.count(), 0);
    // The whole state is compared, so Countdown must still be countdown(2), not just some
    // countdown.
    EXPECT_TRUE(fixture.model().recorder().state() == c.state);
}

INSTANTIATE_TEST_SUITE_P(States, NewRecordingStartButton, ::testing::ValuesIn(kEnableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewRecordingStart, ReturnStartsATakeWhileIdle) {
    FormFixture fixture;
    NewRecordingForm& form = fixture.show();
    // Here the load succeeded because the failure is installed only after show(), so Start is
    // enabled; the later failure hits the preparation instead.
    QSignalSpy stateChanges(&fixture.model().recorder(), &RecordingCoordinator::stateChanged);
    // The preparation fails on the listing, so the take ends before it runs.
    fixture.app.parts.content.failWith(Error(QStringLiteral("X11"), 2, QStringLiteral("connection lost")));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_Return);
    // At least the move into preparing is seen, and the failed preparation must then bring the
    // coordinator back to idle.
    EXPECT_GE(stateChanges.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.model().recorder().state().is(RecordingState::Case::idle); }));
}

TEST(NewRecordingStart, SuccessfulRetryRemovesTheBannerAndEnablesStart) {
    FormFixture fixture;
    fixture.app.parts.content.failWith(Error(QStringLiteral("X11"), 2, QStringLiteral("connection lost")));
    fixture.show();
    ASSERT_TRUE(fixture.shown("loadErrorBanner"));
    // The banner shows exactly the setup's own error description, not a separate message.
    EXPECT_EQ(fixture.child<QLabel>("loadErrorText")->text(), fixture.setup->loadError()->errorDescription());
    EXPECT_FALSE(fixture.child<QPushButton>("startRecording")->isEnabled());

    // std::nullopt clears the installed failure, so the next load triggered by Retry succeeds.
    fixture.app.parts.content.failWith(std::nullopt);
    fixture.child<QPushButton>("retry")->click();
    // The retry finishes asynchronously, so the wait needs both loading to be over and the error
    // to be gone before the banner is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.setup->isLoading() && !fixture.setup->loadError(); }));
    EXPECT_FALSE(fixture.shown("loadErrorBanner"));
    EXPECT_TRUE(fixture.child<QPushButton>("startRecording")->isEnabled());
}

TEST(NewRecordingStart, BannerPermissionsButtonOpensThePermissionsScreen) {
    FormFixture fixture;
    fixture.app.parts.content.failWith(Error(QStringLiteral("X11"), 2, QStringLiteral("connection lost")));
    fixture.show();
    // The button is found by its visible text among the banner's children; if no button reads
    // "Permissions", nothing is clicked and the route check fails.
    for (QPushButton* button : fixture.child<QWidget>("loadErrorBanner")->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Permissions"))
            button->click();
    }
    EXPECT_EQ(fixture.model().route(), AppRoute::permissions());
}

TEST(NewRecordingStart, HintNamesTheStoredStopShortcut) {
    FormFixture fixture;
    fixture.show();
    EXPECT_TRUE(fixture.shown("startHint"));
    // The shortcut in the hint comes from the stored hotkey for toggleRecording.
    EXPECT_EQ(fixture.child<QLabel>("startHint")->text(), QStringLiteral("3-second countdown · Ctrl+Shift+1 to stop"));

    // With that hotkey erased from the settings, the hint is hidden entirely instead of being
    // shown without a shortcut.
    fixture.model().settings().update([](AppSettingsData& d) { d.hotKeys.erase(HotKeyAction::toggleRecording); });
    EXPECT_FALSE(fixture.shown("startHint"));
}

// The source the take starts on, for scene 1 of each kind; the screen's
// model keeps the user's own choice (display 1) in every case.
struct SourceCase {
    const char* name;
    std::vector<RecordingScene> scenes;
    CaptureSourceSelection takeSource;
};

// This is the source the form's configuration holds after show(), which the test asserts before it
// starts.
const CaptureSourceSelection kChosen = CaptureSourceSelection::display(1, QStringLiteral("HDMI-1"));

// Index 1 of the scene hotkey series is given to a second scene, while scene one uses kAlt1.
const HotKey kAlt2 = sceneHotkeySeries()[1];

// Only a scene one on a display replaces the chosen source; a recording-source scene, a
// closed-window scene or no scenes at all leave kChosen.
const SourceCase kSourceCases[] = {
    {"NoScenes", {}, kChosen},
    {"SceneOneKeepsTheRecordingSource",
     {scene("A", SceneSource::recording(), kAlt1), scene("B", displayScene(2, "DP-1"), kAlt2)},
     kChosen},
    {"SceneOneOnAnotherDisplay", {scene("A", displayScene(2, "DP-1"), kAlt1)},
     CaptureSourceSelection::display(2, QStringLiteral("DP-1"))},
    {"SceneOneOnAWindowOfAProgramNotRunning", {scene("A", closedWindowScene(), kAlt1)}, kChosen},
};

class NewRecordingStartSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(NewRecordingStartSource, TakeStartsOnSceneOneWhenItIsThere) {
    const SourceCase& c = GetParam();
    FormFixture fixture;
    // The callback edits the configuration before the form appears; the camera is turned off so
    // the saved default can be checked as false afterwards.
    NewRecordingForm& form = fixture.show([&](RecordingConfiguration& configuration) {
        configuration.scenes = c.scenes;
        configuration.cameraEnabled = false;
    });
    ASSERT_EQ(fixture.setup->configuration().source, kChosen);
    // This copy is kept so the test can show that the form's own configuration survives a take
    // that started on scene one's source.
    const RecordingConfiguration chosen = fixture.setup->configuration();

    // What the coordinator is handed, and what is registered by then. The
    // preparation then fails on the listing, so the take never runs.
    AppModel& model = fixture.model();
    std::optional<RecordingConfiguration> handed;
    size_t actionsAtStart = 0;
    size_t scenesAtStart = 0;
    // The counts are read at the moment the state enters preparing, so they show what was
    // registered before preparation began.
    QObject::connect(&model.recorder(), &RecordingCoordinator::stateChanged, [&] {
        if (!model.recorder().state().is(RecordingState::Case::preparing))
            return;
        actionsAtStart = model.hotKeys().registrations().size();
        scenesAtStart = model.hotKeys().sceneRegistrations().size();
    });
    // Only the first non-empty configuration is kept, which is the one the coordinator was handed
    // at the start.
    QObject::connect(&model.recorder(), &RecordingCoordinator::configurationChanged, [&] {
        if (!handed && model.recorder().configuration())
            handed = model.recorder().configuration();
    });
    fixture.app.parts.content.failWith(Error(QStringLiteral("X11"), 2, QStringLiteral("connection lost")));

    form.startRecording();
    // The failure arrives asynchronously; the presented error marks that the preparation has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.presentedError().has_value(); }));
    ASSERT_TRUE(model.recorder().state().is(RecordingState::Case::idle));

    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->source, c.takeSource);
    EXPECT_EQ(fixture.setup->configuration(), chosen);
    // When preparing began there were ten action registrations and one scene registration for each
    // scene; with no scenes that is zero.
    EXPECT_EQ(actionsAtStart, 10u);
    EXPECT_EQ(scenesAtStart, c.scenes.size());
    // The take's choices are the next defaults although the start failed.
    EXPECT_EQ(model.settings().data().scenes, c.scenes);
    EXPECT_FALSE(model.settings().data().cameraEnabledByDefault);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewRecordingStartSource, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewRecordingStart, PermissionHintShowsWhileTheMicrophoneIsOnAndDenied) {
    FormFixture fixture;
    fixture.app.probe.set(PermissionKind::microphone, PermissionStatus::denied);
    // The desktop double is given no answer for opening settings, while the test only checks which
    // call it records.
    fixture.app.desktop.setSettingsAnswer(std::nullopt);
    fixture.model().permissions().refresh();
    fixture.show();
    ASSERT_TRUE(fixture.setup->configuration().microphoneEnabled);
    EXPECT_TRUE(fixture.shown("microphonePermissionHint"));
    EXPECT_FALSE(fixture.shown("cameraPermissionHint"));

    // Clicking the hint asks the desktop to open the microphone settings, and the double records
    // this as the single call.
    fixture.child<QPushButton>("microphonePermissionHint")->click();
    EXPECT_EQ(fixture.app.desktop.calls(), QStringList{QStringLiteral("openSettings microphone")});

    // Turning the microphone off hides the hint even though permission is still denied.
    fixture.setup->updateConfiguration([](RecordingConfiguration& c) { c.microphoneEnabled = false; });
    EXPECT_FALSE(fixture.shown("microphonePermissionHint"));

    // Not asked yet is no denial.
    fixture.app.probe.set(PermissionKind::microphone, PermissionStatus::notDetermined);
    fixture.model().permissions().refresh();
    // The microphone is turned back on after the refresh, so the hint is shown only if the new
    // notDetermined status counted as a denial.
    fixture.setup->updateConfiguration([](RecordingConfiguration& c) { c.microphoneEnabled = true; });
    EXPECT_FALSE(fixture.shown("microphonePermissionHint"));
}

}  // namespace

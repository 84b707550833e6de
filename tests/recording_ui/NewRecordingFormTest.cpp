// The New Recording screen and form under the offscreen platform: the
// waiting state, the source pickers and the Display/Window switch, the
// camera row, the scenes row and the corner picker.

#include "FormFixture.h"

#include "recording_ui/CornerPicker.h"
#include "recording_ui/DevicePicker.h"
#include "recording_ui/NewRecordingView.h"
#include "recording_ui/SceneSummaryControls.h"
#include "app/RendivoSegment.h"
#include "app/RendivoSegmentedControl.h"
#include "scenes/SceneListRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// The view creates its model lazily: before prepareSetup there is no model and only the progress
// bar shows. prepareSetup builds the model and the form together and shows the form at once,
// without waiting for the first listing to finish.
TEST(NewRecordingView, ShowsProgressUntilTheModelThenTheFormBeforeTheFirstLoadEnds) {
    FormFixture fixture;
    NewRecordingView view(fixture.model());
    view.resize(1000, 800);
    view.show();
    EXPECT_EQ(view.setup(), nullptr);
    auto* progress = view.findChild<QProgressBar*>(QStringLiteral("setupProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());

    // Called directly rather than waiting for the show to trigger it, so the test controls when
    // the model appears; the load it starts keeps running afterwards.
    view.prepareSetup();
    ASSERT_NE(view.setup(), nullptr);
    ASSERT_NE(view.form(), nullptr);
    EXPECT_TRUE(view.form()->isVisible());
    EXPECT_FALSE(progress->isVisible());
    auto* displays = view.form()->findChild<QComboBox*>(QStringLiteral("displayPicker"));
    ASSERT_NE(displays, nullptr);
    // The doubles' listings run on pool threads and may already be finished
    // when the load awaits them, which then ends without suspending; while it
    // is still running, the form is shown with empty lists.
    if (view.setup()->isLoading()) {
        EXPECT_EQ(displays->count(), 0);
    }

    // Once loading ends, the fixture's two displays fill the picker and the first one is selected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.setup()->isLoading(); }));
    EXPECT_EQ(displays->count(), 2);
    EXPECT_EQ(displays->currentIndex(), 0);

    // A second show keeps the model.
    NewRecordingModel* first = view.setup();
    // A second prepareSetup must reuse the existing model, so choices made on the screen survive
    // leaving and returning.
    view.prepareSetup();
    EXPECT_EQ(view.setup(), first);
}

// The route is set to New Recording first so that the switch to Home is caused by the back button
// and not by the fixture's starting route.
TEST(NewRecordingView, BackGoesHome) {
    FormFixture fixture;
    fixture.model().setRoute(AppRoute::newRecording());
    NewRecordingView view(fixture.model());
    // findChild also finds widgets that were never shown, so the view does not need to be shown
    // for the click to reach its handler.
    view.findChild<QPushButton*>(QStringLiteral("back"))->click();
    EXPECT_EQ(fixture.model().route(), AppRoute::home());
}

// One display at scale 2 with a 1512×982 point frame: the entry text gives pixels, so 1512·2 =
// 3024 and 982·2 = 1964. The width cap keeps long display names from widening the form.
TEST(NewRecordingForm, DisplayEntryNamesTheDisplayAndItsPixelSize) {
    FormFixture fixture;
    fixture.setContent({{1, QStringLiteral("Built-in")}}, {}, 2.0, QRectF(0, 0, 1512, 982));
    fixture.show();
    auto* displays = fixture.child<QComboBox>("displayPicker");
    ASSERT_EQ(displays->count(), 1);
    EXPECT_EQ(displays->itemText(0), QStringLiteral("Built-in  ·  3024×1964"));
    EXPECT_LE(displays->maximumWidth(), 300);
}

// The stored source is display 2 with an empty title; after the first load the model has replaced
// the title with the display's own name, "DP-1". Segment 1 is Window and segment 0 is Display.
TEST(NewRecordingForm, SourceModeSwitchPicksTheFirstWindowOrDisplay) {
    FormFixture fixture;
    fixture.show([](RecordingConfiguration& c) { c.source = CaptureSourceSelection::display(2, QString()); });
    auto* mode = fixture.child<RendivoSegmentedControl>("sourceMode");
    ASSERT_EQ(fixture.setup->configuration().source, CaptureSourceSelection::display(2, QStringLiteral("DP-1")));
    EXPECT_TRUE(fixture.shown("displayPicker"));
    EXPECT_FALSE(fixture.shown("windowPicker"));

    // Switching to Window picks the first listed window, 77, and shows its picker together with
    // the refresh button.
    mode->segments().at(1)->click();
    EXPECT_EQ(fixture.setup->sourceMode(), NewRecordingModel::SourceMode::window);
    EXPECT_EQ(fixture.setup->configuration().source,
              CaptureSourceSelection::window(77, QStringLiteral("Editor — notes.txt")));
    EXPECT_TRUE(fixture.shown("windowPicker"));
    EXPECT_TRUE(fixture.shown("refreshWindows"));
    EXPECT_EQ(fixture.child<QComboBox>("windowPicker")->currentIndex(), 0);

    // Back to Display: the first display, not the one used before.
    mode->segments().at(0)->click();
    // Display 2 was the source before the switch, yet returning to Display picks display 1, the
    // first in the list.
    EXPECT_EQ(fixture.setup->configuration().source, CaptureSourceSelection::display(1, QStringLiteral("HDMI-1")));
}

// With no windows listed, the mode still changes to Window but the source stays the display, and
// the window picker has nothing selected (index -1).
TEST(NewRecordingForm, WindowModeWithoutWindowsKeepsTheSource) {
    FormFixture fixture;
    fixture.setContent({{1, QStringLiteral("HDMI-1")}}, {});
    fixture.show();
    const CaptureSourceSelection before = fixture.setup->configuration().source;
    fixture.child<RendivoSegmentedControl>("sourceMode")->segments().at(1)->click();
    EXPECT_EQ(fixture.setup->sourceMode(), NewRecordingModel::SourceMode::window);
    EXPECT_EQ(fixture.setup->configuration().source, before);
    EXPECT_EQ(fixture.child<QComboBox>("windowPicker")->currentIndex(), -1);
}

// setCurrentIndex does not emit activated, so the test emits it to stand in for the user's pick;
// the configuration must follow that signal.
TEST(NewRecordingForm, PickingAnEntryChoosesItsSource) {
    FormFixture fixture;
    fixture.show();
    QComboBox* displays = fixture.child<QComboBox>("displayPicker");
    displays->setCurrentIndex(1);
    emit displays->activated(1);
    EXPECT_EQ(fixture.setup->configuration().source, CaptureSourceSelection::display(2, QStringLiteral("DP-1")));
}

// One expected state of the camera row per case. cameraOn is whether the case leaves the camera
// switched on; the remaining fields give the visibility or enabled state of each widget.
struct CameraCase {
    const char* name;
    std::vector<CaptureDevice> cameras;
    bool cameraOn;
    bool nameShown;
    QString nameText;
    bool pickerShown;
    bool pickerEnabled;
    bool toggleEnabled;
    bool previewShown;
};

// With no camera, the row shows "No camera found" with the switch disabled. One camera shows its
// name instead of a picker. Two cameras show a two-entry picker, and turning the camera off
// disables that picker and hides the preview.
const CameraCase kCameraCases[] = {
    {"NoCamera", {}, true, true, QStringLiteral("No camera found"), false, true, false, false},
    {"OneCameraShowsItsName", {device("a")}, true, true, QStringLiteral("Device a"), false, true, true, true},
    {"TwoCamerasShowAPicker", {device("a"), device("b")}, true, false, {}, true, true, true, true},
    {"TwoCamerasOffDisablesThePickerAndHidesThePreview",
     {device("a"), device("b")},
     false,
     false,
     {},
     true,
     false,
     true,
     false},
};

class NewRecordingFormCamera : public ::testing::TestWithParam<CameraCase> {};

TEST_P(NewRecordingFormCamera, ShowsTheRowForTheCameras) {
    const CameraCase& c = GetParam();
    FormFixture fixture;
    // No default camera is given, so the model falls back to the first listed device.
    fixture.app.devices.setVideo(c.cameras, std::nullopt);
    fixture.show();
    // Cases expecting the camera off click the switch once after the form opens, so they rely on
    // the form opening with the camera on.
    if (!c.cameraOn)
        fixture.child<QCheckBox>("cameraToggle")->click();
    // NoCamera asks for the camera on, but with an empty list the model turns it off, hence the
    // expectation cameraOn && !cameras.empty().
    EXPECT_EQ(fixture.setup->configuration().cameraEnabled, c.cameraOn && !c.cameras.empty());
    EXPECT_EQ(fixture.shown("cameraName"), c.nameShown);
    if (c.nameShown) {
        EXPECT_EQ(fixture.child<QLabel>("cameraName")->text(), c.nameText);
    }
    EXPECT_EQ(fixture.shown("cameraPicker"), c.pickerShown);
    if (c.pickerShown) {
        EXPECT_EQ(fixture.child<QComboBox>("cameraPicker")->isEnabled(), c.pickerEnabled);
        // Both picker cases list exactly two cameras, so the count is fixed at 2.
        EXPECT_EQ(fixture.child<QComboBox>("cameraPicker")->count(), 2);
    }
    EXPECT_EQ(fixture.child<QCheckBox>("cameraToggle")->isEnabled(), c.toggleEnabled);
    EXPECT_EQ(fixture.shown("cameraPreviewSlot"), c.previewShown);
}

// The case name becomes the test's suffix, e.g.
// Cases/NewRecordingFormCamera.ShowsTheRowForTheCameras/NoCamera.
INSTANTIATE_TEST_SUITE_P(Cases, NewRecordingFormCamera, ::testing::ValuesIn(kCameraCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no scenes, the count reads "Off" and the hint is hidden. Adding one scene shows the hint
// and "1 scene", and clearing the list hides the hint again. The colour is captured in the first
// "Off" state so the final check can compare against it.
TEST(NewRecordingForm, ScenesHintFollowsTheFirstAndLastScene) {
    FormFixture fixture;
    fixture.show();
    EXPECT_FALSE(fixture.shown("scenesHint"));
    QLabel* count = fixture.child<QLabel>("sceneCount");
    EXPECT_EQ(count->text(), QStringLiteral("Off"));
    const QColor offColor = count->palette().color(QPalette::WindowText);

    fixture.setup->updateConfiguration(
        [](RecordingConfiguration& c) { c.scenes = {scene("A", SceneSource::recording())}; });
    EXPECT_TRUE(fixture.shown("scenesHint"));
    EXPECT_EQ(fixture.child<QLabel>("sceneCount")->text(), QStringLiteral("1 scene"));

    fixture.setup->updateConfiguration([](RecordingConfiguration& c) { c.scenes.clear(); });
    EXPECT_FALSE(fixture.shown("scenesHint"));
    // Redrawn in the same colour, not faded a little more each time.
    EXPECT_EQ(count->palette().color(QPalette::WindowText), offColor);
}

// nullopt in notOpen or conflicts means that label is hidden; a value is the exact text expected
// in it.
struct SummaryCase {
    const char* name;
    std::vector<RecordingScene> scenes;
    QString count;
    QString names;
    std::optional<QString> notOpen;
    std::optional<QString> conflicts;
};

// A recording source and the connected display 2 count as open, while closed windows and display
// 9, which is not listed, do not. Two scenes on kAlt1 make one conflict, and adding a scene on the
// stop-recording binding makes a second.
const SummaryCase kSummaryCases[] = {
    {"Empty", {}, QStringLiteral("Off"), {}, std::nullopt, std::nullopt},
    {"RecordingConnectedDisplayClosedWindow",
     {scene("A", SceneSource::recording()), scene("B", displayScene(2, "DP-1")), scene("C", closedWindowScene())},
     QStringLiteral("3 scenes"),
     QStringLiteral("A · B · C"),
     QStringLiteral("1 source not open"),
     std::nullopt},
    {"OneClosedWindow",
     {scene("A", closedWindowScene())},
     QStringLiteral("1 scene"),
     QStringLiteral("A"),
     QStringLiteral("1 source not open"),
     std::nullopt},
    {"TwoClosedSources",
     {scene("A", closedWindowScene()), scene("B", displayScene(9, "Gone"))},
     QStringLiteral("2 scenes"),
     QStringLiteral("A · B"),
     QStringLiteral("2 sources not open"),
     std::nullopt},
    {"TwoScenesOnOneShortcut",
     {scene("A", SceneSource::recording(), kAlt1), scene("B", SceneSource::recording(), kAlt1)},
     QStringLiteral("2 scenes"),
     QStringLiteral("A · B"),
     std::nullopt,
     QStringLiteral("1 shortcut conflict")},
    {"AndOneOnTheStopShortcut",
     {scene("A", SceneSource::recording(), kAlt1), scene("B", SceneSource::recording(), kAlt1),
      scene("C", SceneSource::recording(), HotKey::defaultBindings().at(HotKeyAction::toggleRecording))},
     QStringLiteral("3 scenes"),
     QStringLiteral("A · B · C"),
     std::nullopt,
     QStringLiteral("2 shortcut conflicts")},
};

class NewRecordingFormScenes : public ::testing::TestWithParam<SummaryCase> {};

// Each case is applied to the configuration before the form is shown, so the summary is built from
// it on the first pass.
TEST_P(NewRecordingFormScenes, SummarisesTheScenes) {
    const SummaryCase& c = GetParam();
    FormFixture fixture;
    fixture.show([&](RecordingConfiguration& configuration) { configuration.scenes = c.scenes; });
    EXPECT_EQ(fixture.child<QLabel>("sceneCount")->text(), c.count);
    EXPECT_EQ(fixture.shown("sceneNames"), !c.scenes.empty());
    if (!c.scenes.empty()) {
        EXPECT_EQ(fixture.child<QLabel>("sceneNames")->text(), c.names);
    }
    EXPECT_EQ(fixture.shown("sourcesNotOpen"), c.notOpen.has_value());
    if (c.notOpen) {
        QLabel* notOpen = fixture.child<QLabel>("sourcesNotOpen");
        EXPECT_EQ(notOpen->text(), *c.notOpen);
        // The explanation sits on the label's parent widget, not on the label itself, so hovering
        // anywhere in that group shows it.
        EXPECT_EQ(notOpen->parentWidget()->toolTip(),
                  QStringLiteral("A scene's window or display is not available right now. The recording keeps its "
                                 "current source when you switch to it."));
    }
    EXPECT_EQ(fixture.shown("shortcutConflicts"), c.conflicts.has_value());
    if (c.conflicts) {
        EXPECT_EQ(fixture.child<QLabel>("shortcutConflicts")->text(), *c.conflicts);
    }

    // Shown, but a form given no sheet factory offers no sheet.
    const QString button = c.scenes.empty() ? QStringLiteral("Set Up…") : QStringLiteral("Edit…");
    bool found = false;
    for (QPushButton* b : fixture.child<SceneSummaryControls>("sceneSummary")->findChildren<QPushButton*>()) {
        if (b->text() == button) {
            found = true;
            // isVisibleTo checks visibility within the form, whatever the top-level window's
            // state; the button is expected to be shown but disabled.
            EXPECT_TRUE(b->isVisibleTo(fixture.form.get()));
            EXPECT_FALSE(b->isEnabled());
        }
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewRecordingFormScenes, ::testing::ValuesIn(kSummaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The factory records every request and the parent it was given, and parents its dialog to that
// widget so the test can find the open sheet later.
TEST(NewRecordingForm, SceneButtonsOpenTheSheetOnTheTakesSceneList) {
    FormFixture fixture;
    fixture.show();
    std::vector<SceneSetupRequest> requests;
    QWidget* sheetParent = nullptr;
    fixture.form->setSceneSetupFactory([&](const SceneSetupRequest& request, QWidget* parent) -> QDialog* {
        requests.push_back(request);
        sheetParent = parent;
        return new QDialog(parent);
    });
    // Only buttons visible within the form are returned, so a hidden button carrying the same text
    // is never clicked.
    auto button = [&](const QString& text) -> QPushButton* {
        for (QPushButton* b : fixture.form->sceneSummary()->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(fixture.form.get()))
                return b;
        return nullptr;
    };
    QPushButton* setUp = button(QStringLiteral("Set Up…"));
    ASSERT_NE(setUp, nullptr);
    ASSERT_TRUE(setUp->isEnabled());
    setUp->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(sheetParent, fixture.form->window());
    const SceneSetupRequest& request = requests.front();
    EXPECT_EQ(request.displays.size(), fixture.setup->displays().size());
    EXPECT_EQ(request.windows.size(), fixture.setup->windows().size());
    EXPECT_EQ(request.bindings, fixture.model().settings().data().hotKeys);
    // The fixture starts with no scenes, so the request's scene list starts empty.
    EXPECT_TRUE(request.scenes.get().empty());

    // What the sheet writes is the take's list, and the row shows it at once.
    request.scenes.set({scene("A", SceneSource::recording()), scene("B", SceneSource::recording())});
    EXPECT_EQ(fixture.setup->configuration().scenes.size(), 2u);
    EXPECT_EQ(request.scenes.get().size(), 2u);
    EXPECT_EQ(fixture.child<QLabel>("sceneCount")->text(), QStringLiteral("2 scenes"));
    EXPECT_EQ(fixture.child<QLabel>("sceneNames")->text(), QStringLiteral("A · B"));

    // One sheet at a time; "Edit…" opens the next once it is closed.
    QDialog* open = fixture.form->window()->findChild<QDialog*>();
    ASSERT_NE(open, nullptr);
    // While a sheet is open, clicking Edit… must not call the factory again; the request count
    // stays at 1.
    button(QStringLiteral("Edit…"))->click();
    EXPECT_EQ(requests.size(), 1u);
    open->close();
    // Runs any deletions that closing queued, so the closed sheet is gone before the next click
    // and the factory can be asked again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    button(QStringLiteral("Edit…"))->click();
    EXPECT_EQ(requests.size(), 2u);
}

// Nine long names joined with separators are far wider than the cap, so the label elides them and
// ends with "…". The check measures the shown text against kNamesMaxWidth.
TEST(NewRecordingForm, LongSceneNamesStayOnOneLineWithinTheirWidth) {
    FormFixture fixture;
    std::vector<RecordingScene> scenes;
    for (int i = 0; i < 9; ++i)
        scenes.push_back(scene("A rather long scene name", SceneSource::recording()));
    fixture.show([&](RecordingConfiguration& c) { c.scenes = scenes; });
    QLabel* names = fixture.child<QLabel>("sceneNames");
    EXPECT_TRUE(names->text().endsWith(QStringLiteral("…")));
    EXPECT_LE(names->fontMetrics().horizontalAdvance(names->text()), SceneSummaryControls::kNamesMaxWidth);
}

// Clicking the corner that is already selected emits no change. Choosing another corner emits
// exactly once and moves the check mark. Each button's tooltip names its corner.
TEST(CornerPicker, PressingSetsTheCornerAndTheSelectedOneChangesNothing) {
    CornerPicker picker(Corner::bottomRight);
    QSignalSpy changes(&picker, &CornerPicker::cornerChanged);
    picker.button(Corner::bottomRight)->click();
    EXPECT_EQ(picker.corner(), Corner::bottomRight);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(picker.button(Corner::bottomRight)->isChecked());

    picker.button(Corner::topLeft)->click();
    EXPECT_EQ(picker.corner(), Corner::topLeft);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(picker.button(Corner::topLeft)->isChecked());
    EXPECT_FALSE(picker.button(Corner::bottomRight)->isChecked());
    EXPECT_EQ(picker.button(Corner::topLeft)->toolTip(), QStringLiteral("Top Left"));
    EXPECT_EQ(picker.button(Corner::bottomRight)->toolTip(), QStringLiteral("Bottom Right"));
}

// toggleClicks counts switch clicks after the first load, so with two microphones 0, 1 and 2
// clicks give on, off and on again.
struct AudioCase {
    const char* name;
    std::vector<CaptureDevice> microphones;
    int toggleClicks;  // clicks on the microphone switch after the first load
    bool microphoneOn;
    bool toggleEnabled;
    bool pickerEnabled;
    bool protectionEnabled;
    bool hintShown;
};

// Without microphones, the switch, picker and protection are all disabled and the microphone is
// off. With two microphones, the picker, the protection box and the denied-permission hint follow
// the switch.
const AudioCase kAudioCases[] = {
    {"NoMicrophoneDisablesSwitchAndPicker", {}, 0, false, false, false, false, false},
    {"OnEnablesPickerAndProtection", {device("m"), device("n")}, 0, true, true, true, true, true},
    {"OffDisablesPickerAndProtectionAndHidesTheHint", {device("m"), device("n")}, 1, false, true, false, false, false},
    {"OnAgainEnablesBoth", {device("m"), device("n")}, 2, true, true, true, true, true},
};

class NewRecordingFormAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(NewRecordingFormAudio, SwitchDrivesThePickerProtectionAndHint) {
    const AudioCase& c = GetParam();
    FormFixture fixture;
    fixture.app.devices.setAudio(c.microphones, std::nullopt);
    // A denied microphone permission is what makes the hint eligible; refresh re-reads the probe
    // so the model sees it before the form is shown.
    fixture.app.probe.set(PermissionKind::microphone, PermissionStatus::denied);
    fixture.model().permissions().refresh();
    // Protection is off before the switch moves, so that keeping it shows.
    fixture.show([](RecordingConfiguration& configuration) { configuration.microphoneProtectionEnabled = false; });
    auto* toggle = fixture.child<QCheckBox>("microphoneToggle");
    for (int i = 0; i < c.toggleClicks; ++i)
        toggle->click();

    EXPECT_EQ(fixture.setup->configuration().microphoneEnabled, c.microphoneOn);
    EXPECT_EQ(toggle->isChecked(), c.microphoneOn);
    EXPECT_EQ(toggle->isEnabled(), c.toggleEnabled);
    auto* picker = fixture.child<QComboBox>("microphonePicker");
    EXPECT_EQ(picker->isEnabled(), c.pickerEnabled);
    // The picker keeps listing every microphone even while it is disabled.
    EXPECT_EQ(picker->count(), int(c.microphones.size()));
    EXPECT_LE(picker->maximumWidth(), 240);
    // The message explains why the picker must be a DevicePicker: its width follows the device
    // names and long names are elided in the middle.
    EXPECT_NE(qobject_cast<DevicePicker*>(picker), nullptr) << "sized to its names, elided in the middle";
    auto* protection = fixture.child<QCheckBox>("microphoneProtection");
    EXPECT_EQ(protection->isEnabled(), c.protectionEnabled);
    EXPECT_FALSE(protection->isChecked());
    EXPECT_FALSE(fixture.setup->configuration().microphoneProtectionEnabled);
    EXPECT_EQ(fixture.shown("microphonePermissionHint"), c.hintShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewRecordingFormAudio, ::testing::ValuesIn(kAudioCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The default microphone "m" is preselected as "Device m". Activating index 1 writes "n" into the
// configuration, and each system-audio click flips the stored flag.
TEST(NewRecordingForm, MicrophonePickerAndSystemAudioWriteTheConfiguration) {
    FormFixture fixture;
    fixture.app.devices.setAudio({device("m"), device("n")}, QStringLiteral("m"));
    fixture.show();
    auto* picker = fixture.child<QComboBox>("microphonePicker");
    EXPECT_EQ(picker->currentText(), QStringLiteral("Device m"));
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    EXPECT_EQ(fixture.setup->configuration().microphoneDeviceID, QStringLiteral("n"));

    auto* systemAudio = fixture.child<QCheckBox>("systemAudioToggle");
    EXPECT_EQ(systemAudio->toolTip(), QStringLiteral("Captured natively from the system. No virtual audio driver needed."));
    const bool before = fixture.setup->configuration().systemAudioEnabled;
    systemAudio->click();
    EXPECT_EQ(fixture.setup->configuration().systemAudioEnabled, !before);
}

}  // namespace

/*
 * Drives the settings window on the app fixture's doubles and checks both directions of its
 * binding: controls write the settings model, and changes made to the model elsewhere move the
 * controls. SettingsHarness builds the model and the view lazily, so anything seeded through the
 * fixture (devices, stored settings) must happen before the first call to model() or view(). Fixed
 * tests cover tab requests and the shortcuts page, where registration with the desktop is read
 * from the fixture's call log. Each PageCase row runs its stored, act and check steps on a fresh
 * harness.
 */
#include "app/EffectsSettingsTab.h"
#include "app/RecordingSettingsTab.h"
#include "app/SettingsView.h"
#include "app/ShortcutRecorderView.h"
#include "app/ShortcutsSettingsTab.h"

#include "AppFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace rendivo::test {
namespace {

// The window on the doubles, with one camera and one microphone connected.
class SettingsHarness {
public:
    // Devices are set here, before any test can build the model, so the device lists the view
    // reads hold one camera and one microphone.
    SettingsHarness() {
        fixture.devices.setVideo({{QStringLiteral("cam-1"), QStringLiteral("Desk Camera")}}, std::nullopt);
        fixture.devices.setAudio({{QStringLiteral("mic-1"), QStringLiteral("Desk Microphone")}}, std::nullopt);
    }

    // Builds the model on first use; fixture.presetSettings has to run before this, since stored
    // settings only reach a model built afterwards.
    AppModel& model() { return fixture.model ? *fixture.model : fixture.build(); }
    SettingsView& view() {
        // Created once and kept, so every control lookup and event in a test goes to the same
        // window.
        if (!m_view)
            m_view = std::make_unique<SettingsView>(model(), fixture.desktop);
        return *m_view;
    }
    const AppSettingsData& data() { return model().settings().data(); }

    // Looks the control up by object name anywhere under the view and records a failure naming it
    // when absent; the caller still receives the null pointer.
    template <typename T>
    T* control(const QString& name) {
        T* found = view().findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The label named "value" is looked for under the slider's parent, so the text shown is that
    // of the first such label among the slider's siblings and their children.
    QLabel* valueText(const QString& sliderName) {
        return control<QSlider>(sliderName)->parentWidget()->findChild<QLabel*>(QStringLiteral("value"));
    }

    AppFixture fixture;
    std::unique_ptr<SettingsView> m_view;
};

// Each test gets its own fixture and view through the harness base.
class SettingsViewTest : public ::testing::Test, public SettingsHarness {};

TEST_F(SettingsViewTest, TabsFollowTheRequestedPageAndClearIt) {
    QStringList titles;
    for (int i = 0; i < view().tabs()->count(); ++i)
        titles << view().tabs()->tabText(i);
    EXPECT_EQ(titles, QStringList({"Recording", "Effects", "Export", "Storage", "Shortcuts", "Assistant", "Presets"}));

    // A request made before the window shows is honoured when it shows.
    model().setRequestedSettingsTab(SettingsTab::presets);
    view().show();
    EXPECT_EQ(view().selection(), SettingsTab::presets);
    // The request is cleared once taken, both when it waited for the show and, below, when it
    // switched a tab already on screen.
    EXPECT_FALSE(model().requestedSettingsTab());

    // While on screen, a request switches at once.
    view().setSelection(SettingsTab::recording);
    model().setRequestedSettingsTab(SettingsTab::shortcuts);
    EXPECT_EQ(view().selection(), SettingsTab::shortcuts);
    EXPECT_FALSE(model().requestedSettingsTab());
}

TEST_F(SettingsViewTest, WithoutARequestTheRecordingPageShows) {
    view().show();
    EXPECT_EQ(view().selection(), SettingsTab::recording);
}

// True only when there was at least one "register " call and each of them had the "register 1 "
// prefix; calls of other kinds are ignored. Example: {"unregister", "register 1 x"} gives true,
// {"register 1 x", "register 2 y"} gives false, and an empty list gives false.
bool onlyStartStopRegistered(const QStringList& calls) {
    bool registered = false;
    for (const QString& call : calls) {
        if (!call.startsWith(QStringLiteral("register ")))
            continue;
        if (!call.startsWith(QStringLiteral("register 1 ")))
            return false;
        registered = true;
    }
    return registered;
}

TEST_F(SettingsViewTest, NewShortcutStoresThatActionAloneAndRegistersAgain) {
    view().setSelection(SettingsTab::shortcuts);
    view().show();
    const HotKeyBindings before = data().hotKeys;
    // Cleared after the show, so only calls caused by the new shortcut are counted.
    fixture.shortcuts.clearCalls();

    ShortcutRecorderView* recorder = view().findChild<ShortcutsSettingsTab*>()->recorder(HotKeyAction::addChapter);
    recorder->click();
    // Sent to the whole view with native scan code 45: once clicked, the recorder takes the press
    // wherever it is aimed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45, 0, 0);
    QApplication::sendEvent(&view(), &press);

    // Only the addChapter binding may change; every other action keeps its earlier key.
    HotKeyBindings expected = before;
    expected[HotKeyAction::addChapter] = HotKey{40, 0x900};
    EXPECT_EQ(data().hotKeys, expected);
    EXPECT_TRUE(onlyStartStopRegistered(fixture.shortcuts.calls())) << fixture.shortcuts.calls().join(", ").toStdString();
    EXPECT_EQ(recorder->label(), (HotKey{40, 0x900}).displayString(fixture.layout.keyNamer()));
}

TEST_F(SettingsViewTest, RestoreDefaultsWritesAllTenAndRegistersAgain) {
    // Stored bindings start with one removed and one changed, so restoring has something to put
    // back.
    fixture.presetSettings([](AppSettingsData& d) {
        d.hotKeys.erase(HotKeyAction::markMistake);
        d.hotKeys[HotKeyAction::togglePause] = HotKey{40, 0x100};
    });
    view().show();
    fixture.shortcuts.clearCalls();
    view().findChild<QPushButton*>(QStringLiteral("restoreDefaults"))->click();
    EXPECT_EQ(data().hotKeys, HotKey::defaultBindings());
    // The defaults hold ten actions, so the removed binding is back as well.
    EXPECT_EQ(data().hotKeys.size(), 10u);
    EXPECT_TRUE(onlyStartStopRegistered(fixture.shortcuts.calls())) << fixture.shortcuts.calls().join(", ").toStdString();
}

// One row per behaviour of the pages: an action on the window, then what the
// settings and the controls read.
struct PageCase {
    std::string_view name;
    std::function<void(AppSettingsData&)> stored;  // before the model exists
    std::function<void(SettingsHarness&)> act;
    std::function<void(SettingsHarness&)> check;
};

// QComboBox emits activated only for user choices, not for setCurrentIndex, so the test emits it
// itself to reach the view's write path.
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Each row names its case, seeds stored settings before the model is built (or leaves stored
// empty), acts on the shown view, then checks.
const PageCase kPageCases[] = {
    {"SystemDefaultStoresNoCamera",
     [](AppSettingsData& d) { d.defaultCameraDeviceID = QStringLiteral("cam-1"); },
     [](SettingsHarness& self) {
         EXPECT_EQ(self.control<QComboBox>("defaultCamera")->currentText(), "Desk Camera");
         // Index 0 is the "System default" entry, as the check below reads.
         choose(self.control<QComboBox>("defaultCamera"), 0);
     },
     [](SettingsHarness& self) {
         EXPECT_EQ(self.data().defaultCameraDeviceID, std::nullopt);
         EXPECT_EQ(self.control<QComboBox>("defaultCamera")->currentText(), "System default");
     }},
    {"DisconnectedMicrophoneMatchesNothingAndStays",
     [](AppSettingsData& d) { d.defaultMicrophoneDeviceID = QStringLiteral("gone"); },
     [](SettingsHarness&) {},
     [](SettingsHarness& self) {
         // The stored id "gone" matches neither entry, so nothing is selected; the list holds the
         // default entry plus the one microphone, and the stored id is not overwritten.
         EXPECT_EQ(self.control<QComboBox>("defaultMicrophone")->currentIndex(), -1);
         EXPECT_EQ(self.control<QComboBox>("defaultMicrophone")->count(), 2);
         EXPECT_EQ(self.data().defaultMicrophoneDeviceID, QStringLiteral("gone"));
     }},
    {"AutomaticZoomOffGreysTheStrengthAndKeepsIt",
     {},
     [](SettingsHarness& self) { self.control<QCheckBox>("Automatic zoom")->click(); },
     [](SettingsHarness& self) {
         // The checkbox starts checked, so one click turns zoom off; the strength keeps its 1.8
         // while its slider and text are only greyed.
         EXPECT_FALSE(self.data().autoZoomEnabled);
         EXPECT_DOUBLE_EQ(self.data().autoZoomStrength, 1.8);
         EXPECT_FALSE(self.control<QSlider>("autoZoomStrength")->isEnabled());
         EXPECT_FALSE(self.valueText("autoZoomStrength")->isEnabled());
         EXPECT_EQ(self.valueText("autoZoomStrength")->text(), QStringLiteral("1.8×"));
     }},
    {"StrengthStepStoresOneTenthMore",
     {},
     [](SettingsHarness& self) {
         QSlider* slider = self.control<QSlider>("autoZoomStrength");
         EXPECT_EQ(slider->maximum(), 17);
         // One step is a tenth: 1.8 plus one step is stored as 1.9 and shown as "1.9×".
         slider->setValue(slider->value() + 1);
     },
     [](SettingsHarness& self) {
         EXPECT_EQ(self.data().autoZoomStrength, 1.9);
         EXPECT_EQ(self.valueText("autoZoomStrength")->text(), QStringLiteral("1.9×"));
     }},
    {"AssistantValueTexts",
     {},
     [](SettingsHarness&) {},
     [](SettingsHarness& self) {
         // Defaults with their units: silence to one decimal, padding to two, sensitivity as a
         // percentage.
         EXPECT_EQ(self.valueText("minimumSilence")->text(), "1.5 s");
         EXPECT_EQ(self.valueText("speechPadding")->text(), "0.30 s");
         EXPECT_EQ(self.valueText("sensitivity")->text(), "50%");
     }},
    {"AssistantSlidersStayEditableWhileOff",
     {},
     [](SettingsHarness& self) {
         self.control<QCheckBox>("Suggest removing long pauses")->click();
         QSlider* padding = self.control<QSlider>("speechPadding");
         // With detection turned off, the padding slider still writes: one step moves 0.30 s to
         // 0.35 s.
         padding->setValue(padding->value() + 1);
     },
     [](SettingsHarness& self) {
         EXPECT_FALSE(self.data().pauseDetection.enabled);
         EXPECT_DOUBLE_EQ(self.data().pauseDetection.speechPadding, 0.35);
         EXPECT_EQ(self.valueText("speechPadding")->text(), "0.35 s");
     }},
    {"PresetAppliedElsewhereUpdatesEveryControl",
     {},
     [](SettingsHarness& self) {
         RecordingPreset changed = RecordingPreset::trading();
         changed.quality = RecordingQuality::hd1080;
         changed.frameRate = CaptureFrameRate::fps60;
         changed.autoZoomEnabled = false;
         changed.autoZoomStrength = 2.5;
         changed.microphoneProtectionEnabled = false;
         changed.exportCodec = ExportCodec::hevc;
         // The preset goes through the settings model, not through any control, so every check
         // below reads how the page follows the model.
         self.model().settings().applyPreset(changed);
     },
     [](SettingsHarness& self) {
         EXPECT_EQ(self.control<QComboBox>("Quality")->currentText(), "1080p");
         EXPECT_EQ(self.control<QComboBox>("Codec")->currentText(), "HEVC (smaller)");
         EXPECT_FALSE(self.control<QCheckBox>("Automatic zoom")->isChecked());
         EXPECT_FALSE(self.control<QCheckBox>("Microphone protection (peak limiter)")->isChecked());
         EXPECT_EQ(self.valueText("autoZoomStrength")->text(), QStringLiteral("2.5×"));
         // Zoom off in the preset greys the strength slider even though its value changed to 2.5.
         EXPECT_FALSE(self.control<QSlider>("autoZoomStrength")->isEnabled());
     }},
};

class SettingsPageTableTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(SettingsPageTableTest, ControlsWriteAndFollowTheSettings) {
    const PageCase& c = GetParam();
    // A fresh harness per row; stored settings are seeded before view() builds the model.
    SettingsHarness harness;
    if (c.stored)
        harness.fixture.presetSettings(c.stored);
    harness.view().show();
    c.act(harness);
    c.check(harness);
}

// Test names come from each row's name, which gtest needs unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pages, SettingsPageTableTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test

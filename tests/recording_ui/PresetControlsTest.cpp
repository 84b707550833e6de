// The "Preset" row of the New Recording form: the picker, the options
// menu, "Save Preset…" and the name sheet, over the settings of an
// application model on the doubles; and "Manage Presets…" with the
// settings window.

#include "FormFixture.h"

#include "app/RenameSheet.h"
#include "app/SettingsView.h"
#include "recording_ui/PresetControls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Fixed identifiers let the table's setup code and its checks name the same user presets.
const QUuid kDemoID = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
const QUuid kOtherID = QUuid::fromString(QStringLiteral("{66666666-7777-4888-9999-aaaaaaaaaaaa}"));

// This builds a user preset that sets only the id, name and quality and leaves the other fields at
// their defaults, which is why a whole-value comparison against it works.
RecordingPreset userPreset(const QUuid& id, const char* name, RecordingQuality quality) {
    RecordingPreset preset;
    preset.id = id;
    preset.name = QString::fromLatin1(name);
    preset.quality = quality;
    return preset;
}

// The user's presets "Demo" (1080p) and "Other" (native).
void twoUserPresets(AppSettingsData& d) {
    // The order matters: Demo sits at index 0 and Other at index 1, and
    // UpdateDemoKeepsItsIdNameAndPlace depends on that.
    d.customPresets = {userPreset(kDemoID, "Demo", RecordingQuality::hd1080),
                       userPreset(kOtherID, "Other", RecordingQuality::native)};
}

// These helpers read through the form, so they work only after show() has created it.
class PresetHarness : public FormFixture {
public:
    PresetControls& controls() { return *form->presetControls(); }
    QComboBox& picker() { return *controls().picker(); }
    AppSettings& settings() { return model().settings(); }

    // The menu's visible items in order, a separator as "—".
    QStringList menuItems() {
        // Hidden actions are skipped, so the Update item appears in the list only while the form
        // shows it.
        QStringList items;
        for (QAction* action : controls().actionsMenu()->actions()) {
            if (action->isVisible())
                items << (action->isSeparator() ? QStringLiteral("—") : action->text());
        }
        return items;
    }
    void trigger(const QString& item) {
        // Items are matched by exact visible text, including the typographic quotes; a missing
        // item records a failure without stopping the test.
        for (QAction* action : controls().actionsMenu()->actions()) {
            if (action->isVisible() && action->text() == item) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << item.toStdString();
    }
    void pick(const QString& entry) {
        const int index = picker().findText(entry);
        // Inside this void helper, a failed ASSERT returns only from pick(), and the caller
        // carries on.
        ASSERT_GE(index, 0) << entry.toStdString();
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand to reach code listening for a pick.
        picker().setCurrentIndex(index);
        emit picker().activated(index);
    }
    // The sheet's field gets `name` typed, then `submit` saves it.
    void saveAs(const QString& name, const std::function<void(RenameSheet&)>& submit) {
        // The sheet must open with an empty name and be gone after submit, both on a save and when
        // a blank name adds nothing.
        trigger(QStringLiteral("Save as New Preset…"));
        RenameSheet* sheet = controls().sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->name(), QString());
        QTest::keyClicks(sheet->field(), name);
        submit(*sheet);
        EXPECT_EQ(controls().sheet(), nullptr);
    }
};

// Clicking the sheet's save button is one way to submit the name.
void pressSave(RenameSheet& sheet) { sheet.saveButton()->click(); }
// Pressing Return in the field is the other way to submit, used by the blank-name case.
void pressReturn(RenameSheet& sheet) { QTest::keyClick(sheet.field(), Qt::Key_Return); }

// A case holds the settings applied before show(), an optional act, the expected picker text,
// whether Save Preset is shown, the expected menu, and an optional extra check.
struct PresetCase {
    const char* name;
    std::function<void(AppSettingsData&)> settings;  // as the screen opens
    std::function<void(PresetHarness&)> act;
    QString pickerText;
    bool savePresetShown;
    QStringList menu;
    std::function<void(PresetHarness&)> check;
};

// This is the menu when no user preset is active, which is why it has no Update item.
const QStringList kMenuWithoutUpdate{QStringLiteral("Save as New Preset…"), QStringLiteral("—"),
                                     QStringLiteral("Manage Presets…")};

// The menu with the update item of the user's preset `name`.
QStringList menuUpdating(const char* name) {
    // arg puts the name inside the typographic quotes, so "Demo" becomes Update “Demo”.
    return {QStringLiteral("Save as New Preset…"), QStringLiteral("Update “%1”").arg(QLatin1String(name)),
            QStringLiteral("—"), QStringLiteral("Manage Presets…")};
}

const PresetCase kPresetCases[] = {
    {"TutorialKeepsTheDevicesAndSourceAndTakesItsValues",
     [](AppSettingsData& d) {
         // With no active preset, picking Tutorial must keep the devices and the source chosen in
         // show(), take its own quality and shape, and keep the draft script.
         d.activePresetID.reset();
         d.quality = RecordingQuality::hd1080;
         d.webcamShape = WebcamShape::roundedRectangle;
         d.draftScript.text = QStringLiteral("Hello");
     },
     [](PresetHarness& h) { h.pick(QStringLiteral("Tutorial  (default)")); },
     QStringLiteral("Tutorial  (default)"),
     false,
     kMenuWithoutUpdate,
     [](PresetHarness& h) {
         const RecordingConfiguration& c = h.setup->configuration();
         EXPECT_EQ(c.cameraDeviceID, QStringLiteral("b"));
         EXPECT_EQ(c.microphoneDeviceID, QStringLiteral("n"));
         EXPECT_EQ(c.source, CaptureSourceSelection::display(2, QStringLiteral("DP-1")));
         EXPECT_EQ(c.quality, RecordingQuality::native);
         EXPECT_EQ(c.webcamShape, WebcamShape::circle);
         ASSERT_TRUE(c.script.has_value());
         EXPECT_EQ(c.script->text, QStringLiteral("Hello"));
         EXPECT_EQ(h.settings().data().activePresetID, RecordingPreset::tutorialID());
     }},
    {"CustomChangesNothingAndThePickerReturnsToTheActivePreset",
     [](AppSettingsData& d) { d.activePresetID = RecordingPreset::tradingID(); },
     [](PresetHarness& h) {
         const RecordingConfiguration before = h.setup->configuration();
         const AppSettingsData settings = h.settings().data();
         // Custom applies nothing, so the configuration and the settings stay equal, and the
         // picker returns to the active preset, Trading.
         h.pick(QStringLiteral("Custom"));
         EXPECT_EQ(h.setup->configuration(), before);
         EXPECT_EQ(h.settings().data(), settings);
     },
     QStringLiteral("Trading"),
     false,
     kMenuWithoutUpdate,
     {}},
    {"NoActivePresetShowsCustomAndSavePreset",
     [](AppSettingsData& d) { d.activePresetID.reset(); },
     {},
     QStringLiteral("Custom"),
     true,
     kMenuWithoutUpdate,
     {}},
    {"AnActiveIdNamingNoPresetShowsSavePreset",
     [](AppSettingsData& d) { d.activePresetID = QUuid::createUuid(); },
     {},
     QStringLiteral("Custom"),
     true,
     kMenuWithoutUpdate,
     {}},
    {"OnlyTheDefaultEndsWithDefault",
     [](AppSettingsData& d) {
         // Once Other is the default, only its entry gets the suffix and Tutorial loses it; the
         // entries list Custom, then the built-in presets, then the user's presets in stored
         // order.
         twoUserPresets(d);
         d.defaultPresetID = kOtherID;
         d.activePresetID = kDemoID;
     },
     {},
     QStringLiteral("Demo"),
     false,
     menuUpdating("Demo"),
     [](PresetHarness& h) {
         QStringList entries;
         for (int i = 0; i < h.picker().count(); ++i)
             entries << h.picker().itemText(i);
         EXPECT_EQ(entries, QStringList({"Custom", "Tutorial", "Trading", "Demo", "Other  (default)"}));
         // The picker's width stays at 190 whatever the entries are.
         EXPECT_EQ(h.picker().width(), 190);
     }},
    {"SaveAsNewAddsThePresetLastAndSelectsIt",
     [](AppSettingsData& d) { twoUserPresets(d); },
     [](PresetHarness& h) {
         // Changing the frame rate first proves that the new preset copies the current
         // configuration, not a default one.
         h.setup->updateConfiguration([](RecordingConfiguration& c) { c.frameRate = CaptureFrameRate::fps60; });
         h.saveAs(QStringLiteral("Mine"), pressSave);
     },
     QStringLiteral("Mine"),
     false,
     menuUpdating("Mine"),
     [](PresetHarness& h) {
         const std::vector<RecordingPreset>& presets = h.settings().data().customPresets;
         ASSERT_EQ(presets.size(), 3u);
         EXPECT_EQ(presets[2].name, QStringLiteral("Mine"));
         EXPECT_FALSE(presets[2].isBuiltIn);
         EXPECT_EQ(presets[2].frameRate, CaptureFrameRate::fps60);
         EXPECT_EQ(h.settings().data().activePresetID, presets[2].id);
     }},
    {"ABlankNameAddsNothing",
     [](AppSettingsData& d) { twoUserPresets(d); },
     [](PresetHarness& h) { h.saveAs(QStringLiteral("   "), pressReturn); },
     QStringLiteral("Tutorial  (default)"),
     false,
     kMenuWithoutUpdate,
     [](PresetHarness& h) {
         EXPECT_EQ(h.settings().data().customPresets.size(), 2u);
         EXPECT_EQ(h.settings().data().activePresetID, RecordingPreset::tutorialID());
     }},
    {"SavePresetButtonOpensTheSheetAndCancelClosesIt",
     [](AppSettingsData& d) { d.activePresetID.reset(); },
     [](PresetHarness& h) {
         h.controls().savePresetButton()->click();
         ASSERT_NE(h.controls().sheet(), nullptr);
         // The Save Preset button opens the same sheet as the menu item, and its save button is
         // disabled while the field is empty.
         EXPECT_FALSE(h.controls().sheet()->saveButton()->isEnabled());
         h.controls().sheet()->cancelButton()->click();
         EXPECT_EQ(h.controls().sheet(), nullptr);
     },
     QStringLiteral("Custom"),
     true,
     kMenuWithoutUpdate,
     [](PresetHarness& h) { EXPECT_TRUE(h.settings().data().customPresets.empty()); }},
    {"UpdateDemoKeepsItsIdNameAndPlace",
     [](AppSettingsData& d) {
         twoUserPresets(d);
         d.activePresetID = kDemoID;
     },
     [](PresetHarness& h) {
         // The update writes the current values into Demo in place, so its id, name and index 0
         // are unchanged.
         h.setup->updateConfiguration([](RecordingConfiguration& c) {
             c.quality = RecordingQuality::native;
             c.webcamCorner = Corner::topLeft;
         });
         h.trigger(QStringLiteral("Update “Demo”"));
     },
     QStringLiteral("Demo"),
     false,
     menuUpdating("Demo"),
     [](PresetHarness& h) {
         const std::vector<RecordingPreset>& presets = h.settings().data().customPresets;
         ASSERT_EQ(presets.size(), 2u);
         EXPECT_EQ(presets[0].id, kDemoID);
         EXPECT_EQ(presets[0].name, QStringLiteral("Demo"));
         EXPECT_FALSE(presets[0].isBuiltIn);
         EXPECT_EQ(presets[0].quality, RecordingQuality::native);
         EXPECT_EQ(presets[0].webcamCorner, Corner::topLeft);
         // Other is compared as a whole value, so the update must not touch any other preset.
         EXPECT_EQ(presets[1], userPreset(kOtherID, "Other", RecordingQuality::native));
         EXPECT_EQ(h.settings().data().activePresetID, kDemoID);
     }},
};

class PresetControlsTable : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetControlsTable, FollowsAndChangesThePresets) {
    const PresetCase& c = GetParam();
    PresetHarness h;
    // Each double starts with "a" and "m" as the system choice, and show() then selects "b" and
    // "n", so a kept device can be told apart from a reset one.
    h.app.devices.setVideo({device("a"), device("b")}, QStringLiteral("a"));
    h.app.devices.setAudio({device("m"), device("n")}, QStringLiteral("m"));
    h.model().settings().update(c.settings);
    h.show([](RecordingConfiguration& configuration) {
        configuration.cameraDeviceID = QStringLiteral("b");
        configuration.microphoneDeviceID = QStringLiteral("n");
        // The display is given with no name, and the Tutorial case expects it to end up as DP-1.
        configuration.source = CaptureSourceSelection::display(2, QString());
    });
    if (c.act)
        c.act(h);
    EXPECT_EQ(h.picker().currentText(), c.pickerText);
    EXPECT_EQ(h.shown("savePreset"), c.savePresetShown);
    EXPECT_EQ(h.menuItems(), c.menu);
    if (c.check)
        c.check(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetControlsTable, ::testing::ValuesIn(kPresetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PresetControls, ManagePresetsBringsTheOpenSettingsWindowForwardOnPresets) {
    PresetHarness h;
    // The hook is run by the model on open requests; it counts each call and opens the real
    // settings window.
    SettingsView settingsWindow(h.model(), h.app.desktop);
    int opened = 0;
    h.model().setOpenSettings([&] {
        ++opened;
        settingsWindow.open();
    });
    h.show();
    // The window is opened on Effects and the counter is reset, so Manage Presets must both call
    // the hook once and move the selection to Presets.
    settingsWindow.open();
    settingsWindow.setSelection(SettingsTab::effects);
    opened = 0;

    h.trigger(QStringLiteral("Manage Presets…"));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(settingsWindow.isVisible());
    EXPECT_EQ(settingsWindow.selection(), SettingsTab::presets);
    // Once the window shows Presets, the model holds no pending tab request.
    EXPECT_FALSE(h.model().requestedSettingsTab());

    // Closed and asked again: it opens on Presets.
    settingsWindow.close();
    settingsWindow.setSelection(SettingsTab::recording);
    h.trigger(QStringLiteral("Manage Presets…"));
    EXPECT_TRUE(settingsWindow.isVisible());
    EXPECT_EQ(settingsWindow.selection(), SettingsTab::presets);
}

TEST(PresetControls, APresetLeavesADeviceThatIsNotThereOff) {
    PresetHarness h;
    // Both doubles list no devices and give no system choice, so the camera starts off.
    h.app.devices.setVideo({}, std::nullopt);
    h.app.devices.setAudio({}, std::nullopt);
    h.show();
    ASSERT_FALSE(h.setup->configuration().cameraEnabled);
    h.pick(QStringLiteral("Trading"));
    // Trading turns the camera and microphone on in the stored defaults, but with no device
    // present the configuration keeps both off while it still takes Trading's 1080p quality.
    EXPECT_EQ(h.settings().data().activePresetID, RecordingPreset::tradingID());
    EXPECT_TRUE(h.settings().data().cameraEnabledByDefault);
    EXPECT_TRUE(h.settings().data().microphoneEnabledByDefault);
    EXPECT_FALSE(h.setup->configuration().cameraEnabled);
    EXPECT_FALSE(h.setup->configuration().microphoneEnabled);
    EXPECT_EQ(h.setup->configuration().quality, RecordingQuality::hd1080);
}

}  // namespace

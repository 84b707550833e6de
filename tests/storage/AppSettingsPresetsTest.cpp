// Preset operations on the settings: apply, capture, add, update, rename
// and delete, keeping the default and active preset ids consistent.

#include "storage/AppSettings.h"
#include "storage/SettingsValues.h"
#include "SettingsTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

// Each test gets its own temporary store and an AppSettings object built on it. Members are
// initialised in declaration order, which is why the folder exists before the store is made in it
// and the store exists before the settings read it.
class AppSettingsPresetsTest : public ::testing::Test {
protected:
    AppSettingsPresetsTest() : m_store(test::settingsStore(m_dir, "presets")), m_settings(*m_store) {}

    // The tests rely on each capture getting an id that no stored preset has. That is why a
    // captured preset that was never added matches nothing.
    RecordingPreset userPreset(const QString& name) {
        RecordingPreset preset = RecordingPreset::capture(name, m_settings.data());
        return preset;
    }
    // Replaces the stored blob with a marker, to see whether an operation saves.
    void markStore() { m_store->setValue(AppSettings::kSettingsKey, QByteArray("marker")); }
    // True once an operation has written a blob over the marker; false while the marker is still
    // there.
    bool saved() const { return SettingsValues::data(*m_store, AppSettings::kSettingsKey) != QByteArray("marker"); }

    test::TempDir m_dir;
    std::unique_ptr<QSettings> m_store;
    AppSettings m_settings;
};

}  // namespace

// Applying a preset sets the active id and copies the preset's fields into the settings. The
// default id and the fields outside any preset keep their values: camera device, teleprompter
// origin, retake fallback, library path and hot keys. The blob in the store then decodes to the
// data in memory, so applying also saved.
TEST_F(AppSettingsPresetsTest, ApplyWritesThePresetAndCaptureGivesItBack) {
    m_settings.update([](AppSettingsData& d) {
        d.defaultCameraDeviceID = "cam-2";
        d.draftScript.text = "Intro";
        d.draftScript.width = 700;
        d.teleprompterOriginX = 5;
        d.retakeFallbackSeconds = 12;
        d.libraryDirectoryPath = "/lib";
    });
    const AppSettingsData before = m_settings.data();
    // The built-in preset is changed before it is applied, so the round trip carries edited scenes
    // and font size, not only the built-in's own values.
    RecordingPreset trading = RecordingPreset::trading();
    trading.scenes = {RecordingScene{}};
    trading.teleprompterFontSize = 48;
    m_settings.applyPreset(trading);

    const AppSettingsData& after = m_settings.data();
    EXPECT_EQ(after.activePresetID, trading.id);
    EXPECT_EQ(after.defaultPresetID, before.defaultPresetID);
    EXPECT_EQ(after.draftScript.fontSize, 48);
    EXPECT_EQ(after.draftScript.text, "Intro") << "script text and geometry belong to no preset";
    EXPECT_EQ(after.draftScript.width, 700);
    EXPECT_EQ(after.defaultCameraDeviceID, before.defaultCameraDeviceID);
    EXPECT_EQ(after.teleprompterOriginX, before.teleprompterOriginX);
    EXPECT_EQ(after.retakeFallbackSeconds, 12);
    EXPECT_EQ(after.libraryDirectoryPath, before.libraryDirectoryPath);
    EXPECT_EQ(after.hotKeys, before.hotKeys);

    RecordingPreset captured = RecordingPreset::capture("whatever", after);
    // Capturing sets its own id, name and built-in flag. These three are copied from the applied
    // preset so that the whole-preset comparison checks only what the settings carried.
    captured.id = trading.id;
    captured.name = trading.name;
    captured.isBuiltIn = trading.isBuiltIn;
    EXPECT_EQ(captured, trading);
    EXPECT_EQ(AppSettingsData::fromBlob(*SettingsValues::data(*m_store, AppSettings::kSettingsKey)), after);
}

// A user preset that carries a built-in's id does not hide the built-in. A user preset's own id
// finds it. No id, or a fresh one, finds nothing.
TEST_F(AppSettingsPresetsTest, LookupPrefersBuiltInsAndTheFirstUserPreset) {
    RecordingPreset impostor = userPreset("Impostor");
    impostor.id = RecordingPreset::tutorialID();
    const RecordingPreset mine = userPreset("Mine");
    m_settings.addCustomPreset(impostor);
    m_settings.addCustomPreset(mine);
    EXPECT_EQ(m_settings.preset(RecordingPreset::tutorialID()), RecordingPreset::tutorial());
    EXPECT_EQ(m_settings.preset(mine.id), mine);
    EXPECT_FALSE(m_settings.preset(std::nullopt));
    EXPECT_FALSE(m_settings.preset(QUuid::createUuid()));
}

// One rename case. The fixture stores a single user preset named "Old", so the expected name is
// always read at index 0.
struct RenameCase {
    const char* name;
    bool useStoredId;  // false: an id no user preset has
    const char* newName;
    const char* expected;  // the stored name afterwards
    bool saves;
};

class AppSettingsRename : public AppSettingsPresetsTest, public ::testing::WithParamInterface<RenameCase> {};

// The new name is trimmed first. A name that trims to nothing, or an id that no user preset has,
// leaves "Old" in place and saves nothing. In the builtInId case the tutorial's id is passed, and
// no stored user preset has it.
TEST_P(AppSettingsRename, TrimsAndRefusesEmptyOrUnknown) {
    const RenameCase& c = GetParam();
    const RecordingPreset preset = userPreset("Old");
    m_settings.addCustomPreset(preset);
    markStore();
    m_settings.renamePreset(c.useStoredId ? preset.id : RecordingPreset::tutorialID(), QString::fromUtf8(c.newName));
    EXPECT_EQ(m_settings.data().customPresets.at(0).name, QString::fromUtf8(c.expected));
    EXPECT_EQ(saved(), c.saves);
}

// Each case is named after its first field, so a failure reports, for example,
// "Cases/AppSettingsRename.trimmed/…"; there "  New name\n" is stored as "New name".
INSTANTIATE_TEST_SUITE_P(Cases, AppSettingsRename,
                         ::testing::Values(RenameCase{"plain", true, "New", "New", true},
                                           RenameCase{"trimmed", true, "  New name\n", "New name", true},
                                           RenameCase{"onlySpaces", true, "  \n\t ", "Old", false},
                                           RenameCase{"builtInId", false, "Renamed", "Old", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same preset is added twice, so two entries share one id. The update replaces only index 0,
// and index 1 keeps the name "A". An id that matches no user preset, whether a built-in or a fresh
// one, neither saves nor notifies.
TEST_F(AppSettingsPresetsTest, UpdateReplacesTheFirstMatchOrSavesNothing) {
    RecordingPreset preset = userPreset("A");
    m_settings.addCustomPreset(preset);
    m_settings.addCustomPreset(preset);
    preset.name = "B";
    preset.webcamSize = 0.4;
    m_settings.updateCustomPreset(preset);
    EXPECT_EQ(m_settings.data().customPresets.at(0), preset);
    EXPECT_EQ(m_settings.data().customPresets.at(1).name, "A");

    markStore();
    // The spy is made after the update that matched, so it counts only the two updates that should
    // change nothing.
    QSignalSpy changed(&m_settings, &AppSettings::dataChanged);
    m_settings.updateCustomPreset(RecordingPreset::tutorial());
    m_settings.updateCustomPreset(userPreset("Unknown"));
    EXPECT_FALSE(saved());
    EXPECT_EQ(changed.count(), 0);
}

// Both copies of "Twice" are removed and "Other" stays. Every id that named the deleted preset is
// cleared.
TEST_F(AppSettingsPresetsTest, DeleteRemovesEveryMatchAndClearsTheIdsThatNameIt) {
    const RecordingPreset preset = userPreset("Twice");
    m_settings.addCustomPreset(preset);
    m_settings.addCustomPreset(userPreset("Other"));
    m_settings.addCustomPreset(preset);
    // This makes the preset the active one, and the update below makes it the default, so both ids
    // name what is then deleted.
    m_settings.applyPreset(preset);
    m_settings.update([&](AppSettingsData& d) { d.defaultPresetID = preset.id; });
    m_settings.deletePreset(preset.id);
    ASSERT_EQ(m_settings.data().customPresets.size(), 1u);
    EXPECT_EQ(m_settings.data().customPresets[0].name, "Other");
    EXPECT_FALSE(m_settings.data().defaultPresetID);
    EXPECT_FALSE(m_settings.data().activePresetID);

    // A built-in's id removes nothing from the list but clears the ids.
    m_settings.applyPreset(RecordingPreset::tutorial());
    m_settings.update([](AppSettingsData& d) { d.defaultPresetID = RecordingPreset::tutorialID(); });
    markStore();
    m_settings.deletePreset(RecordingPreset::tutorialID());
    EXPECT_EQ(m_settings.data().customPresets.size(), 1u);
    EXPECT_FALSE(m_settings.data().defaultPresetID);
    EXPECT_FALSE(m_settings.data().activePresetID);
    EXPECT_TRUE(saved());

    // Deleting an unknown id still saves.
    markStore();
    m_settings.deletePreset(QUuid::createUuid());
    EXPECT_TRUE(saved());
}

// The one-time carry-over of a development build's preferences, against
// temporary stores written the way the Linux store keeps them on disk.

#include "model/AppSettingsData.h"
#include "storage/AppSettings.h"
#include "storage/EditorPreferences.h"
#include "storage/PreferencesMigration.h"
#include "storage/SettingsValues.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace rendivo;
using Kind = PreferencesMigration::Outcome::Kind;

namespace {

using test::iniData;
using test::SettingsLogCapture;

// m_dir holds the file of every store a test makes, so each test starts from its own empty stores.
class PreferencesMigrationTest : public ::testing::Test {
protected:
    // A store whose file holds exactly `lines` under [General].
    std::unique_ptr<QSettings> store(const QString& name, const QByteArray& lines = {}) {
        return test::settingsStore(m_dir, name, lines);
    }
    // Builds the development store's line for the settings blob from `data` through toBlob.
    static QByteArray devBlob(const AppSettingsData& data) {
        return "com.lessonic.settings.v1=" + iniData(data.toBlob()) + "\n";
    }

    test::TempDir m_dir;
};

}  // namespace

// The development store holds the settings blob and both editor keys. copiedKeys lists the three
// in name order, and the log reports their count, 3.
TEST_F(PreferencesMigrationTest, CopiesTheThreeKeysInOrderOnceAndLogsTheCount) {
    AppSettingsData dev;
    dev.hasCompletedOnboarding = true;
    dev.teleprompterOriginX = 40;
    dev.teleprompterOriginY = 80;
    dev.quality = RecordingQuality::hd1080;
    auto app = store("app");
    auto development = store("dev", devBlob(dev) +
                                        "editor.showAudioAutomation=false\n"
                                        "editor.collapsedAudioLanes=microphone\n");
    SettingsLogCapture log;
    const auto outcome = PreferencesMigration::migrateIfNeeded(*app, development.get(), "com.fernbright.lessonic");
    EXPECT_EQ(outcome.kind, Kind::migrated);
    EXPECT_EQ(outcome.copiedKeys, (QStringList{"com.lessonic.settings.v1", "editor.collapsedAudioLanes", "editor.showAudioAutomation"}));
    EXPECT_EQ(log.lines(), QStringList{"Preferences migrated from the development identifier (3 keys)"});

    // The copy is not byte for byte. The teleprompter origin is left out, and
    // hasCompletedOnboarding reads false though the development store had it true. The recording
    // quality carries over.
    const QByteArray copied = *SettingsValues::data(*app, AppSettings::kSettingsKey);
    EXPECT_FALSE(copied.contains("teleprompterOriginX"));
    EXPECT_FALSE(copied.contains("teleprompterOriginY"));
    const AppSettingsData read = AppSettingsData::fromBlob(copied);
    EXPECT_FALSE(read.hasCompletedOnboarding);
    EXPECT_EQ(read.quality, RecordingQuality::hd1080);
    EXPECT_FALSE(EditorPreferences::showAudioAutomation(*app));
    EXPECT_EQ(EditorPreferences::collapsedAudioLanes(*app), QStringList{"microphone"});
    // After a migration, the marker records the identifier that was passed in.
    EXPECT_EQ(app->value(PreferencesMigration::kMarkerKey).toString(), "com.fernbright.lessonic");

    // A second start does nothing, even with new development settings.
    app->remove(AppSettings::kSettingsKey);
    // The settings key was removed above, so only the marker can stop a second copy. The outcome
    // is alreadyDone, nothing is logged and the key stays absent.
    SettingsLogCapture second;
    EXPECT_EQ(PreferencesMigration::migrateIfNeeded(*app, development.get(), "com.fernbright.lessonic").kind, Kind::alreadyDone);
    EXPECT_TRUE(second.lines().isEmpty());
    EXPECT_FALSE(SettingsValues::data(*app, AppSettings::kSettingsKey));
}

// Describes one start of the migration: the contents of both stores before, then the expected
// outcome, copied keys, marker and number of log lines after.
struct MigrationCase {
    const char* name;
    QByteArray app;          // lines of the application store
    QByteArray development;  // lines of the development store; "absent" for no store
    Kind kind;
    const char* marker;      // marker afterwards
    int logLines;
    QStringList copied;
};

class PreferencesMigrationCases : public PreferencesMigrationTest, public ::testing::WithParamInterface<MigrationCase> {};

TEST_P(PreferencesMigrationCases, EndsWithTheMarkerSet) {
    const MigrationCase& c = GetParam();
    auto app = store("app", c.app);
    // "absent" passes a null development store instead of an empty one.
    std::unique_ptr<QSettings> development = c.development == "absent" ? nullptr : store("dev", c.development);
    SettingsLogCapture log;
    const auto outcome = PreferencesMigration::migrateIfNeeded(*app, development.get(), "com.fernbright.lessonic");
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.copiedKeys, c.copied);
    // The marker ends up set in every case. It holds the identifier after a migration and "none"
    // otherwise, including when the current settings exist.
    EXPECT_EQ(app->value(PreferencesMigration::kMarkerKey).toString(), QString::fromUtf8(c.marker));
    EXPECT_EQ(log.lines().size(), c.logLines) << log.lines().join('\n').toStdString();
    if (c.kind == Kind::nothingToMigrate) {
        EXPECT_EQ(log.lines(), QStringList{"Preferences migration: nothing to migrate"});
    }
}

// A blob of default settings, valid in either store.
const QByteArray kValidBlob = "com.lessonic.settings.v1=" + iniData(AppSettingsData{}.toBlob()) + "\n";

// Without a usable blob nothing is copied, even editor keys that are present. The blob is refused
// when it is plain text, when it is not JSON, or when its activePresetID is not a UUID. An unknown
// quality such as "ultra" still migrates. Editor keys are checked one by one: lanes holding "true"
// and automation holding "yes" are left out, while the lanes list "a, b" is copied.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferencesMigrationCases,
    ::testing::Values(
        MigrationCase{"markerAlreadySet", "com.rendivo.preferences.migratedFrom=none\n", kValidBlob, Kind::alreadyDone, "none", 0, {}},
        MigrationCase{"currentSettingsExist", kValidBlob, kValidBlob, Kind::currentExists, "none", 0, {}},
        MigrationCase{"noDevelopmentStore", "", "absent", Kind::nothingToMigrate, "none", 1, {}},
        MigrationCase{"noDevelopmentBlob", "", "editor.showAudioAutomation=true\n", Kind::nothingToMigrate, "none", 1, {}},
        MigrationCase{"developmentBlobIsText", "", "com.lessonic.settings.v1=hello\n", Kind::nothingToMigrate, "none", 1, {}},
        MigrationCase{"developmentActivePresetNotUuid", "",
                      "com.lessonic.settings.v1=" + iniData(R"({"activePresetID":"tutorial"})") + "\n", Kind::nothingToMigrate,
                      "none", 1, {}},
        MigrationCase{"developmentBlobNotJson", "", "com.lessonic.settings.v1=" + iniData("{oops") + "\n", Kind::nothingToMigrate,
                      "none", 1, {}},
        MigrationCase{"lanesHoldingABooleanNotCopied", "", kValidBlob + "editor.collapsedAudioLanes=true\n", Kind::migrated,
                      "com.fernbright.lessonic", 1, {"com.lessonic.settings.v1"}},
        MigrationCase{"automationNotABoolean", "", kValidBlob + "editor.showAudioAutomation=yes\neditor.collapsedAudioLanes=a, b\n",
                      Kind::migrated, "com.fernbright.lessonic", 1, {"com.lessonic.settings.v1", "editor.collapsedAudioLanes"}},
        MigrationCase{"lenientKeysFallBack", "", "com.lessonic.settings.v1=" + iniData(R"({"quality":"ultra"})") + "\n",
                      Kind::migrated, "com.fernbright.lessonic", 1, {"com.lessonic.settings.v1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh store gives automation shown and no collapsed lanes. The stored forms are "false" and a
// comma-separated list. "1" is not read as a Boolean, so it falls back to true, and lanes holding
// "false" read as empty.
TEST_F(PreferencesMigrationTest, EditorPreferencesReadTheirDefaultsAndStoredForms) {
    auto fresh = store("fresh");
    EXPECT_TRUE(EditorPreferences::showAudioAutomation(*fresh));
    EXPECT_TRUE(EditorPreferences::collapsedAudioLanes(*fresh).isEmpty());

    auto onDisk = store("disk", "editor.showAudioAutomation=false\neditor.collapsedAudioLanes=microphone, systemAudio\n");
    EXPECT_FALSE(EditorPreferences::showAudioAutomation(*onDisk));
    EXPECT_EQ(EditorPreferences::collapsedAudioLanes(*onDisk), (QStringList{"microphone", "systemAudio"}));

    auto odd = store("odd", "editor.showAudioAutomation=1\neditor.collapsedAudioLanes=false\n");
    EXPECT_TRUE(EditorPreferences::showAudioAutomation(*odd)) << "not a Boolean: the default";
    EXPECT_TRUE(EditorPreferences::collapsedAudioLanes(*odd).isEmpty());

    // An empty list and false are written, synced and reread through a new QSettings on the same
    // file. Both read back as written.
    EditorPreferences::setCollapsedAudioLanes(*fresh, {});
    EditorPreferences::setShowAudioAutomation(*fresh, false);
    fresh->sync();
    QSettings reread(fresh->fileName(), QSettings::IniFormat);
    EXPECT_TRUE(EditorPreferences::collapsedAudioLanes(reread).isEmpty());
    EXPECT_FALSE(EditorPreferences::showAudioAutomation(reread));
}

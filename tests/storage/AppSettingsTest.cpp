// The settings object: construction order, saving on every change, the
// strict-key reset and the failed-save mend, against temporary stores.

#include "model/ErrorLog.h"
#include "storage/AppSettings.h"
#include "storage/LibraryMigration.h"
#include "storage/PreferencesMigration.h"
#include "storage/SettingsValues.h"
#include "SettingsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace rendivo;

namespace {

// The store key that holds the whole settings blob.
const QString kKey = AppSettings::kSettingsKey;

class AppSettingsTest : public ::testing::Test {
protected:
    // The error log is shared by the whole process, so it is cleared before each test to keep
    // counts starting at zero.
    void SetUp() override { ErrorLog::shared().clear(); }

    // Each name gives its own store file in the temporary folder. The optional lines are its
    // initial INI text, so a test can start from a given stored state.
    std::unique_ptr<QSettings> store(const QString& name, const QByteArray& lines = {}) {
        return test::settingsStore(m_dir, name, lines);
    }
    // Builds one INI line that sets the settings key to the encoded JSON, for example a line
    // holding a blob with a wrong-typed key.
    static QByteArray blobLine(const QByteArray& json) { return kKey.toUtf8() + "=" + test::iniData(json) + "\n"; }
    static QByteArray stored(const QSettings& settings) { return SettingsValues::data(settings, kKey).value_or("<none>"); }

    test::TempDir m_dir;
};

}  // namespace

// With an empty store, the settings start from the defaults, with the tutorial preset as both
// active and default. That data is saved as a blob, and the migration marker is stored as "none".
TEST_F(AppSettingsTest, FirstLaunchStoresDefaultsWithTutorialAsActiveAndDefault) {
    auto defaults = store("first");
    AppSettings settings(*defaults);
    AppSettingsData expected;
    expected.activePresetID = RecordingPreset::tutorialID();
    expected.defaultPresetID = RecordingPreset::tutorialID();
    EXPECT_EQ(settings.data(), expected);
    EXPECT_EQ(AppSettingsData::fromBlob(stored(*defaults)), expected);
    EXPECT_EQ(defaults->value(PreferencesMigration::kMarkerKey).toString(), "none");

    // The next start reads it back and applies nothing.
    defaults->sync();
    // The store is synced first, so that a second QSettings on the same file reads what was
    // written to disk rather than the first object's cache.
    QSettings again(defaults->fileName(), QSettings::IniFormat);
    AppSettings second(again);
    EXPECT_EQ(second.data(), expected);
}

// A strict key with the wrong type, here the library path given as a number, discards the whole
// blob. The other keys are lost too, even the valid ones. Unlike a first launch, no preset id is
// set. The first change then replaces the unreadable blob.
TEST_F(AppSettingsTest, StrictKeyOfWrongTypeResetsEverythingAndAppliesNoPreset) {
    const QByteArray blob = R"({"libraryDirectoryPath":5,"quality":"hd1080","hasCompletedOnboarding":true})";
    auto defaults = store("strict", blobLine(blob));
    AppSettings settings(*defaults);
    EXPECT_EQ(settings.data(), AppSettingsData{});
    EXPECT_FALSE(settings.data().activePresetID);
    EXPECT_EQ(stored(*defaults), blob) << "an unreadable blob stays until the next change";

    settings.update([](AppSettingsData& d) { d.webcamSize = 0.3; });
    EXPECT_EQ(AppSettingsData::fromBlob(stored(*defaults)).webcamSize, 0.3);
}

// A lenient key that cannot be read falls back on its own: "yes" gives the default true, and
// "ultra" gives native. The frame rate and webcam size are read as stored.
TEST_F(AppSettingsTest, BadLenientKeysFallBackAloneAndTheRestIsReadAsStored) {
    auto defaults = store("lenient", blobLine(R"({"cameraEnabledByDefault":"yes","quality":"ultra","frameRate":60,"webcamSize":0.3})"));
    AppSettings settings(*defaults);
    EXPECT_TRUE(settings.data().cameraEnabledByDefault);
    EXPECT_EQ(settings.data().quality, RecordingQuality::native);
    EXPECT_EQ(settings.data().frameRate, CaptureFrameRate::fps60);
    EXPECT_EQ(settings.data().webcamSize, 0.3);
    EXPECT_FALSE(settings.data().activePresetID) << "not a first launch";
}

// The stored table lacks toggleAnnotate, and togglePause holds toggleRecording's key. On load the
// missing binding is added with its default, giving 10 in all. The clash is kept, so togglePause
// equals toggleRecording's default. The completed table is written back while the settings are
// being built.
TEST_F(AppSettingsTest, MissingDefaultShortcutIsAddedAndSavedKeepingStoredOnes) {
    HotKeyBindings nine = HotKey::defaultBindings();
    nine.erase(HotKeyAction::toggleAnnotate);
    nine[HotKeyAction::togglePause] = nine.at(HotKeyAction::toggleRecording);  // a clash stays as stored
    AppSettingsData data;
    data.hotKeys = nine;
    auto defaults = store("hotkeys", blobLine(data.toBlob()));
    AppSettings settings(*defaults);
    EXPECT_EQ(settings.data().hotKeys.size(), 10u);
    EXPECT_EQ(settings.data().hotKeys.at(HotKeyAction::toggleAnnotate), (HotKey{0, 4608}));
    EXPECT_EQ(settings.data().hotKeys.at(HotKeyAction::togglePause), (HotKey{18, 0x0300}));
    EXPECT_EQ(AppSettingsData::fromBlob(stored(*defaults)).hotKeys, settings.data().hotKeys) << "saved during construction";
}

// The bindings are stored as alternating action names and keys. One unknown action name, "fly",
// makes the whole table the default, and the readable togglePause entry is dropped as well.
TEST_F(AppSettingsTest, UnreadableBindingsGiveTheDefaultTable) {
    auto defaults = store("badkeys", blobLine(R"({"hotKeys":["togglePause",{"keyCode":1,"carbonModifiers":0},"fly",{"keyCode":2,"carbonModifiers":0}]})"));
    AppSettings settings(*defaults);
    EXPECT_EQ(settings.data().hotKeys, HotKey::defaultBindings());
}

// When a development store is given, its blob is copied: quality hd1080 arrives. The onboarding
// flag is not carried over, and neither preset id is set.
TEST_F(AppSettingsTest, DevelopmentSettingsAreCopiedAndNoPresetIsApplied) {
    AppSettingsData dev;
    dev.quality = RecordingQuality::hd1080;
    dev.hasCompletedOnboarding = true;
    auto defaults = store("app");
    auto development = store("dev", blobLine(dev.toBlob()));
    AppSettings settings(*defaults, development.get());
    EXPECT_EQ(settings.data().quality, RecordingQuality::hd1080);
    EXPECT_FALSE(settings.data().hasCompletedOnboarding);
    EXPECT_FALSE(settings.data().activePresetID);
    EXPECT_FALSE(settings.data().defaultPresetID);
}

// Every assignment writes the blob, but dataChanged fires only when the data differs. Two real
// changes give two signals.
TEST_F(AppSettingsTest, EveryChangeSavesButOnlyRealChangesNotify) {
    auto defaults = store("notify");
    AppSettings settings(*defaults);
    QSignalSpy changed(&settings, &AppSettings::dataChanged);

    // Overwriting the blob first lets the test see that even an equal assignment rewrites it.
    defaults->setValue(kKey, QByteArray("tampered"));
    settings.setData(settings.data());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(AppSettingsData::fromBlob(stored(*defaults)), settings.data()) << "an equal assignment still writes";

    settings.update([](AppSettingsData& d) { d.teleprompterOriginX = 10; });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(stored(*defaults).contains("teleprompterOriginX"));
    settings.update([](AppSettingsData& d) { d.teleprompterOriginX.reset(); });
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(stored(*defaults).contains("teleprompterOriginX")) << "an absent value leaves its key out";
}

// The fallback is the library root in the movies directory. It is used both when no path is stored
// and when the stored path is empty.
TEST_F(AppSettingsTest, LibraryFolderIsTheStoredPathOrTheDefault) {
    auto defaults = store("library");
    AppSettings settings(*defaults);
    const QString fallback = LibraryMigration::libraryRoot(LibraryMigration::moviesDirectory());
    EXPECT_EQ(settings.libraryDirectoryPath(), fallback);
    settings.update([](AppSettingsData& d) { d.libraryDirectoryPath = QString(); });
    EXPECT_EQ(settings.libraryDirectoryPath(), fallback);
    settings.update([](AppSettingsData& d) { d.libraryDirectoryPath = QStringLiteral("~/Lib"); });
    EXPECT_EQ(settings.libraryDirectoryPath(), "~/Lib") << "no tilde expansion";
}

// A save that cannot be encoded or stored is reported instead of passing
// silently; what the user set stays in memory.
TEST_F(AppSettingsTest, SaveThatCannotBeEncodedIsLoggedAndRecorded) {
    // NaN cannot be encoded. The update keeps NaN in memory, the store keeps the previous blob,
    // and the failure is recorded once in the error log under the "save settings" context, with
    // one log line.
    auto defaults = store("nan");
    AppSettings settings(*defaults);
    const QByteArray before = stored(*defaults);
    test::SettingsLogCapture log;
    settings.update([](AppSettingsData& d) { d.autoZoomStrength = std::nan(""); });
    EXPECT_TRUE(std::isnan(settings.data().autoZoomStrength));
    EXPECT_EQ(stored(*defaults), before) << "the previous blob stays";
    ASSERT_EQ(ErrorLog::shared().entries().size(), 1u);
    EXPECT_EQ(ErrorLog::shared().entries()[0].code, "EncodingError#4866");
    EXPECT_EQ(ErrorLog::shared().entries()[0].context, "save settings");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("Settings save failed → ")) << log.lines()[0].toStdString();
}

// The store's file lies under a path whose parent is a plain file, so its folder cannot be made.
TEST_F(AppSettingsTest, SaveThatCannotBeStoredIsLoggedAndRecorded) {
    // The store's folder cannot be made: a file stands where it should be.
    m_dir.write("blocker", "x");
    QSettings unwritable(m_dir.filePath("blocker/settings.conf"), QSettings::IniFormat);
    test::SettingsLogCapture log;
    AppSettings settings(unwritable);
    EXPECT_EQ(settings.data().activePresetID, RecordingPreset::tutorialID()) << "the settings work in memory";
    ASSERT_EQ(ErrorLog::shared().entries().size(), 1u) << "the run of failed first-launch saves is reported once";
    EXPECT_EQ(ErrorLog::shared().entries()[0].code, "FileError#13");
    EXPECT_EQ(ErrorLog::shared().entries()[0].context, "save settings");
    EXPECT_EQ(log.lines().filter("Settings save failed").size(), 1) << log.lines().join('\n').toStdString();

    // A further failed save in the same run is not reported again; the error log still holds one
    // entry.
    settings.update([](AppSettingsData& d) { d.webcamSize = 0.5; });
    EXPECT_EQ(settings.data().webcamSize, 0.5);
    EXPECT_EQ(ErrorLog::shared().entries().size(), 1u);

    // Once the store can be written again, saves reach it; a later failure
    // is a new run and reported again.
    QFile::remove(m_dir.filePath("blocker"));
    settings.update([](AppSettingsData& d) { d.webcamSize = 0.6; });
    EXPECT_EQ(ErrorLog::shared().entries().size(), 1u);
    // Syncing forces the write to disk, so the file's existence shows that the save reached it.
    unwritable.sync();
    EXPECT_TRUE(QFile::exists(m_dir.filePath("blocker/settings.conf")));
    // Replacing the folder with a blocking file again starts a new run of failures, which adds a
    // second entry.
    QDir(m_dir.filePath("blocker")).removeRecursively();
    m_dir.write("blocker", "x");
    settings.update([](AppSettingsData& d) { d.webcamSize = 0.7; });
    EXPECT_EQ(ErrorLog::shared().entries().size(), 2u);
}

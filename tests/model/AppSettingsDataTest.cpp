// The settings record's stored form: the eight strict keys that fail the
// whole read, per-key fallbacks for the others, and the compact blob.

#include "model/AppSettingsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace rendivo;

namespace {

// Starts from the default record's written JSON so every other key holds a value that decodes,
// then overwrites a single key; the outcome of each case therefore depends on that key alone.
QJsonObject defaultsWith(const char* key, const QJsonValue& value) {
    QJsonObject o = AppSettingsData{}.toJson().toObject();
    o.insert(QString::fromUtf8(key), value);
    return o;
}

}  // namespace

TEST(AppSettingsDataBlob, DefaultRecordRoundTripsCompactWithoutAbsentKeys) {
    const AppSettingsData defaults;
    // Unset optional fields must be left out of the blob rather than written as null, which the
    // three checks below pin using two of those keys.
    const QByteArray blob = defaults.toBlob();
    EXPECT_FALSE(blob.contains('\n')) << "compact";
    EXPECT_FALSE(blob.contains("teleprompterOriginX"));
    EXPECT_FALSE(blob.contains("libraryDirectoryPath"));
    EXPECT_FALSE(blob.contains("null"));
    // The decoded record must equal the one that was written, which shows that omitted keys decode
    // back to their defaults.
    EXPECT_EQ(AppSettingsData::fromBlob(blob), defaults);
    // With the defaults, 42 − 8 = 34 keys are written; the eight left out are the keys that full
    // sets below.
    EXPECT_EQ(defaults.toJson().toObject().size(), 42 - 8) << "every non-optional field is written";

    // full sets the same eight keys that the strict cases exercise, together with non-default
    // collections, so its written object holds all 42 keys.
    AppSettingsData full;
    full.defaultCameraDeviceID = "cam";
    full.defaultMicrophoneDeviceID = "mic";
    full.captionLocaleIdentifier = "en-US";
    full.libraryDirectoryPath = "~/Videos/Lib";
    full.teleprompterOriginX = 12.5;
    full.teleprompterOriginY = -3;
    full.defaultPresetID = RecordingPreset::tutorialID();
    full.activePresetID = QUuid::createUuid();
    full.customPresets = {RecordingPreset::capture("Mine", full)};
    // Defaults hold ten bindings; erasing one leaves nine, written as alternating action and key
    // entries, hence the 18 array elements checked below.
    full.hotKeys.erase(HotKeyAction::markMistake);
    full.handCalibrations.emplace(
        "cam", HandCalibration{"cam", {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}},
                               json::dateFromSecondsSinceReferenceDate(757382400.25)});
    full.scenes = {RecordingScene{}};
    const QJsonObject written = full.toJson().toObject();
    EXPECT_EQ(written.size(), 42);
    // The date nested inside a calibration must keep its fractional seconds exactly as given.
    EXPECT_EQ(written.value("handCalibrations").toObject().value("cam").toObject().value("createdAt").toDouble(), 757382400.25)
        << "dates as seconds since 2001";
    // The preset ID is written as an uppercase UUID string; the strict cases show that a lowercase
    // form is still accepted on read.
    EXPECT_EQ(written.value("defaultPresetID").toString(), "0B2C3E1A-7A4E-4B6F-9C3D-1F6A2E9B8C01");
    EXPECT_EQ(written.value("hotKeys").toArray().size(), 18);
    EXPECT_EQ(AppSettingsData::fromBlob(full.toBlob()), full);
}

// Neither NaN nor infinity can be represented in JSON, so toBlob and toJson both throw
// EncodingError instead of writing the record.
TEST(AppSettingsDataBlob, NonFiniteNumberFailsEncoding) {
    AppSettingsData data;
    data.autoZoomStrength = std::nan("");
    EXPECT_THROW(data.toBlob(), EncodingError);
    // Resetting the record between the two checks leaves the infinite origin as the only bad
    // value.
    data = {};
    data.teleprompterOriginY = INFINITY;
    EXPECT_THROW(data.toJson(), EncodingError);
}

// One value for one strict key; ok says whether reading the whole record must succeed.
struct StrictCase {
    const char* name;
    const char* key;
    QJsonValue value;
    bool ok;
};

class AppSettingsDataStrictKeys : public ::testing::TestWithParam<StrictCase> {};

// A wrong type on a strict key throws DecodingError for the whole record instead of falling back
// to that key's default.
TEST_P(AppSettingsDataStrictKeys, WrongTypeFailsTheWholeRead) {
    const StrictCase& c = GetParam();
    const QJsonObject o = defaultsWith(c.key, c.value);
    if (c.ok)
        EXPECT_NO_THROW(AppSettingsData::fromJson(o));
    else
        EXPECT_THROW(AppSettingsData::fromJson(o), DecodingError);
}

// Null or an empty string is accepted for the library path, a number for the origin Y, and a
// lowercase UUID for the active preset. Non-strings, non-UUID text and the numeric text "10" for
// origin X all fail, so text is not converted to a number here, unlike retakeFallbackSeconds among
// the lenient keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppSettingsDataStrictKeys,
    ::testing::Values(StrictCase{"libraryPathNumber", "libraryDirectoryPath", 5, false},
                      StrictCase{"libraryPathNull", "libraryDirectoryPath", QJsonValue::Null, true},
                      StrictCase{"libraryPathEmpty", "libraryDirectoryPath", "", true},
                      StrictCase{"cameraIdBool", "defaultCameraDeviceID", true, false},
                      StrictCase{"microphoneIdList", "defaultMicrophoneDeviceID", QJsonArray{}, false},
                      StrictCase{"captionLocaleNumber", "captionLocaleIdentifier", 1, false},
                      StrictCase{"originXText", "teleprompterOriginX", "10", false},
                      StrictCase{"originYNumber", "teleprompterOriginY", 10.5, true},
                      StrictCase{"defaultPresetNotUuid", "defaultPresetID", "tutorial", false},
                      StrictCase{"activePresetNotUuid", "activePresetID", "abc", false},
                      StrictCase{"activePresetNumber", "activePresetID", 3, false},
                      StrictCase{"activePresetLowerCase", "activePresetID", "0b2c3e1a-7a4e-4b6f-9c3d-1f6a2e9b8c01", true}),
    [](const auto& info) { return std::string(info.param.name); });

// holds is a predicate on the decoded record; it checks that the bad key took its default, or that
// a valid value was kept.
struct LenientCase {
    const char* name;
    const char* key;
    QJsonValue value;
    std::function<bool(const AppSettingsData&)> holds;
};

class AppSettingsDataLenientKeys : public ::testing::TestWithParam<LenientCase> {};

TEST_P(AppSettingsDataLenientKeys, BadValueTakesThatKeysDefaultOnly) {
    const LenientCase& c = GetParam();
    QJsonObject o = defaultsWith(c.key, c.value);
    // If a bad key reset the whole record to defaults, webcamSize would lose 0.31, so this value
    // shows the fallback is per key.
    o.insert("webcamSize", 0.31);  // a stored value that must survive
    const AppSettingsData data = AppSettingsData::fromJson(o);
    EXPECT_TRUE(c.holds(data));
    EXPECT_EQ(data.webcamSize, 0.31);
}

// A stored bindings array of nine entries, encoded the way toJson writes it: the defaults without
// toggleAnnotate, and togglePause rebound to key code 1 with no modifiers.
const QJsonArray kNineBindings = [] {
    HotKeyBindings nine = HotKey::defaultBindings();
    nine.erase(HotKeyAction::toggleAnnotate);
    nine[HotKeyAction::togglePause] = HotKey{1, 0};
    return json::encode(nine).toArray();
}();

// Unusable values fall back to the defaults: true for camera enabled, native quality, and fps30
// for the unsupported rate 45, while 60 is kept. The hotKeys array alternates action names and key
// objects, so an odd length or an unknown action such as "dance" restores all default bindings.
// One non-object entry empties customPresets, whereas scenes drop only the bad entry and keep A
// and B.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppSettingsDataLenientKeys,
    ::testing::Values(
        LenientCase{"cameraEnabledText", "cameraEnabledByDefault", "no", [](const AppSettingsData& d) { return d.cameraEnabledByDefault; }},
        LenientCase{"qualityUnknown", "quality", "ultra", [](const AppSettingsData& d) { return d.quality == RecordingQuality::native; }},
        LenientCase{"frameRate45", "frameRate", 45, [](const AppSettingsData& d) { return d.frameRate == CaptureFrameRate::fps30; }},
        LenientCase{"frameRate60", "frameRate", 60, [](const AppSettingsData& d) { return d.frameRate == CaptureFrameRate::fps60; }},
        LenientCase{"hotKeysOddLength", "hotKeys", QJsonArray{"togglePause"},
                    [](const AppSettingsData& d) { return d.hotKeys == HotKey::defaultBindings(); }},
        LenientCase{"hotKeysUnknownAction", "hotKeys",
                    QJsonArray{"togglePause", QJsonObject{{"keyCode", 1}, {"carbonModifiers", 0}}, "dance",
                               QJsonObject{{"keyCode", 2}, {"carbonModifiers", 0}}},
                    [](const AppSettingsData& d) { return d.hotKeys == HotKey::defaultBindings(); }},
        LenientCase{"hotKeysNineKept", "hotKeys", kNineBindings,
                    [](const AppSettingsData& d) {
                        // A valid map shorter than the defaults is kept as stored and not refilled
                        // to ten bindings.
                        return d.hotKeys.size() == 9 && d.hotKeys.at(HotKeyAction::togglePause) == HotKey{1, 0};
                    }},
        LenientCase{"customPresetsOneNotObject", "customPresets", QJsonArray{QJsonObject{{"name", "A"}}, 4},
                    [](const AppSettingsData& d) { return d.customPresets.empty(); }},
        LenientCase{"customPresetsRead", "customPresets", QJsonArray{QJsonObject{{"name", "A"}}},
                    [](const AppSettingsData& d) { return d.customPresets.size() == 1 && d.customPresets[0].name == "A"; }},
        LenientCase{"scenesOneBadDropped", "scenes", QJsonArray{QJsonObject{{"name", "A"}}, "x", QJsonObject{{"name", "B"}}},
                    [](const AppSettingsData& d) { return d.scenes.size() == 2 && d.scenes[1].name == "B"; }},
        LenientCase{"draftScriptNotObject", "draftScript", 3, [](const AppSettingsData& d) { return d.draftScript == TeleprompterScript{}; }},
        LenientCase{"pauseDetectionList", "pauseDetection", QJsonArray{},
                    [](const AppSettingsData& d) { return d.pauseDetection == PauseDetectionSettings{}; }},
        LenientCase{"calibrationMissingDate", "handCalibrations",
                    QJsonObject{{"cam", QJsonObject{{"deviceID", "cam"}, {"cameraPoints", QJsonArray{}}}}},
                    [](const AppSettingsData& d) { return d.handCalibrations.empty(); }},
        LenientCase{"calibrationRead", "handCalibrations",
                    QJsonObject{{"cam", QJsonObject{{"deviceID", "cam"}, {"cameraPoints", QJsonArray{QJsonArray{1, 2}}}, {"createdAt", 10}}}},
                    [](const AppSettingsData& d) {
                        // A calibration without createdAt empties the whole map, and a createdAt
                        // of 10 reads as 10 seconds after the reference date. The next cases show
                        // that retakeFallbackSeconds turns the text "20" into 20, and that an
                        // unknown key changes nothing, leaving the 10 default bindings.
                        return d.handCalibrations.size() == 1 &&
                               d.handCalibrations.at("cam").createdAt == json::dateFromSecondsSinceReferenceDate(10);
                    }},
        LenientCase{"retakeFallbackText", "retakeFallbackSeconds", "20", [](const AppSettingsData& d) { return d.retakeFallbackSeconds == 20; }},
        LenientCase{"unknownKeyIgnored", "somethingElse", 1, [](const AppSettingsData& d) { return d.hotKeys.size() == 10; }}),
    [](const auto& info) { return std::string(info.param.name); });

// fromBlob needs a JSON object: an array, truncated text and an empty blob all throw. An empty
// object decodes to the default record because every key falls back.
TEST(AppSettingsDataBlob, NotAnObjectOrMalformedFails) {
    EXPECT_THROW(AppSettingsData::fromBlob("[1,2]"), DecodingError);
    EXPECT_THROW(AppSettingsData::fromBlob("{\"quality\":"), DecodingError);
    EXPECT_THROW(AppSettingsData::fromBlob(""), DecodingError);
    EXPECT_EQ(AppSettingsData::fromBlob("{}"), AppSettingsData{});
}

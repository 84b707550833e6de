// Recording presets: the two built-ins, lenient reading, lookup and capture.

#include "model/AppSettingsData.h"
#include "model/RecordingPreset.h"

#include "JsonValueText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace rendivo;

namespace {

using rendivo::test::parseValue;

// `preset` with the identity of `other`, to compare the value fields alone.
RecordingPreset withIdentityOf(RecordingPreset preset, const RecordingPreset& other) {
    // Only the three identity fields are overwritten; every value field stays as preset had it.
    preset.id = other.id;
    preset.name = other.name;
    preset.isBuiltIn = other.isBuiltIn;
    return preset;
}

}  // namespace

TEST(RecordingPresetBuiltIns, FixedIdentitiesAndTheirValues) {
    const RecordingPreset tutorial = RecordingPreset::tutorial();
    const RecordingPreset trading = RecordingPreset::trading();
    // The built-ins have fixed UUIDs, which uuidToText writes as upper-case text.
    EXPECT_EQ(json::uuidToText(tutorial.id), "0B2C3E1A-7A4E-4B6F-9C3D-1F6A2E9B8C01");
    EXPECT_EQ(json::uuidToText(trading.id), "5D9F7A2B-3C1E-4F8A-B2D7-9E4C6A1B3F02");
    EXPECT_EQ(tutorial.name, "Tutorial");
    EXPECT_EQ(trading.name, "Trading");
    EXPECT_TRUE(tutorial.isBuiltIn && trading.isBuiltIn);
    EXPECT_EQ(RecordingPreset::tutorial(), tutorial) << "a fresh, equal value on every request";

    // The Tutorial values are the settings defaults.
    EXPECT_EQ(withIdentityOf(RecordingPreset::capture("x", AppSettingsData{}), tutorial), tutorial);

    // Trading differs from Tutorial in exactly six values.
    RecordingPreset expected = withIdentityOf(tutorial, trading);
    // These six fields are the only ones in which Trading's values differ from Tutorial's.
    expected.quality = RecordingQuality::hd1080;
    expected.frameRate = CaptureFrameRate::fps60;
    expected.webcamShape = WebcamShape::roundedRectangle;
    expected.webcamSize = 0.2;
    expected.autoZoomStrength = 1.6;
    expected.exportFrameRate = ExportFrameRate::fps60;
    EXPECT_EQ(trading, expected);
}

TEST(RecordingPresetJson, EmptyObjectIsAUserPresetWithTutorialValues) {
    // Every read of "{}" generates a new random id, so two reads differ and neither takes the
    // Tutorial id.
    const RecordingPreset a = RecordingPreset::fromJson(parseValue("{}"));
    const RecordingPreset b = RecordingPreset::fromJson(parseValue("{}"));
    EXPECT_EQ(a.name, "Preset");
    EXPECT_FALSE(a.isBuiltIn);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.id, RecordingPreset::tutorialID());
    EXPECT_EQ(withIdentityOf(a, RecordingPreset::tutorial()), RecordingPreset::tutorial());
    // Missing or bad keys get defaults, but a value that is not an object still fails.
    EXPECT_THROW(RecordingPreset::fromJson(parseValue("[]")), DecodingError);
    EXPECT_THROW(RecordingPreset::fromJson(parseValue("\"Tutorial\"")), DecodingError);
}

TEST(RecordingPresetJson, WritesAll35KeysAndRoundTrips) {
    RecordingPreset preset = RecordingPreset::trading();
    preset.isBuiltIn = false;
    preset.name = "Mine";
    RecordingScene scene;
    scene.name = "Board";
    preset.scenes = {scene};
    preset.pauseDetection.sensitivity = 0.8;
    const QJsonObject written = preset.toJson().toObject();
    // Every key is written, here 35 of them, with the frame rate as its raw number.
    EXPECT_EQ(written.size(), 35);
    EXPECT_EQ(written.value("frameRate"), QJsonValue(60));
    // Scenes are written as an array for the built-in as well.
    EXPECT_TRUE(RecordingPreset::tutorial().toJson().toObject().value("scenes").isArray());
    EXPECT_EQ(RecordingPreset::fromJson(written), preset);
}

struct PresetKeyCase {
    const char* name;
    const char* json;
    std::function<bool(const RecordingPreset&)> holds;
};

class RecordingPresetKeys : public ::testing::TestWithParam<PresetKeyCase> {};

// A bad key falls back to its own default while the keys beside it still read normally.
TEST_P(RecordingPresetKeys, BadKeyTakesItsDefaultAlone) {
    const RecordingPresetKeys::ParamType& c = GetParam();
    const RecordingPreset preset = RecordingPreset::fromJson(parseValue(c.json));
    EXPECT_TRUE(c.holds(preset));
}

// Cases: an unknown quality becomes native, and a frame rate of 45 becomes fps30. A non-object
// pauseDetection becomes the default settings. isBuiltIn is taken from the file as given. A
// malformed scene entry is dropped alone, and scenes that are not a list become empty. A
// lower-case id still parses to the Tutorial id but does not make the preset built in.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingPresetKeys,
    ::testing::Values(
        PresetKeyCase{"unknownQualityKeepsOthers", R"({"quality":"ultra","frameRate":60,"webcamSize":0.3})",
                      [](const RecordingPreset& p) {
                          return p.quality == RecordingQuality::native && p.frameRate == CaptureFrameRate::fps60 && p.webcamSize == 0.3;
                      }},
        PresetKeyCase{"nameAsNumber", R"({"name":12})", [](const RecordingPreset& p) { return p.name == "Preset"; }},
        PresetKeyCase{"frameRate45", R"({"frameRate":45})", [](const RecordingPreset& p) { return p.frameRate == CaptureFrameRate::fps30; }},
        PresetKeyCase{"pauseDetectionNotObject", R"({"pauseDetection":1})",
                      [](const RecordingPreset& p) { return p.pauseDetection == PauseDetectionSettings{}; }},
        PresetKeyCase{"builtInFlagRead", R"({"isBuiltIn":true,"name":"Odd"})",
                      [](const RecordingPreset& p) { return p.isBuiltIn && p.name == "Odd"; }},
        PresetKeyCase{"scenesWithOneMalformed", R"({"scenes":[{"name":"A"},7,{"name":"B"}]})",
                      [](const RecordingPreset& p) { return p.scenes.size() == 2 && p.scenes[0].name == "A" && p.scenes[1].name == "B"; }},
        PresetKeyCase{"scenesNotList", R"({"scenes":{"name":"A"}})", [](const RecordingPreset& p) { return p.scenes.empty(); }},
        PresetKeyCase{"idLowerCase", R"({"id":"0b2c3e1a-7a4e-4b6f-9c3d-1f6a2e9b8c01"})",
                      [](const RecordingPreset& p) { return p.id == RecordingPreset::tutorialID() && !p.isBuiltIn; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The impostor shares the Tutorial id, and first and second share one id.
TEST(RecordingPresetLookup, BuiltInsFirstThenUserPresetsInOrder) {
    RecordingPreset impostor = RecordingPreset::fromJson(parseValue("{}"));
    impostor.id = RecordingPreset::tutorialID();
    impostor.name = "Impostor";
    RecordingPreset first = RecordingPreset::fromJson(parseValue(R"({"name":"First"})"));
    RecordingPreset second = first;
    second.name = "Second";
    const std::vector<RecordingPreset> custom{impostor, first, second};

    // No id, or an id that matches nothing, gives an empty result.
    EXPECT_FALSE(RecordingPreset::find(std::nullopt, custom));
    EXPECT_FALSE(RecordingPreset::find(QUuid::createUuid(), custom));
    // Built-ins are searched before user presets, so the Tutorial id returns the real Tutorial,
    // not the impostor with that id.
    EXPECT_EQ(RecordingPreset::find(QUuid("0B2C3E1A-7A4E-4B6F-9C3D-1F6A2E9B8C01"), custom), RecordingPreset::tutorial());
    EXPECT_EQ(RecordingPreset::find(RecordingPreset::tradingID(), custom), RecordingPreset::trading());
    // Among user presets with the same id, the earlier one in the list wins.
    EXPECT_EQ(RecordingPreset::find(first.id, custom)->name, "First") << "the first of two with the same id";
}

// Capture copies values from the settings and the draft script into a new user preset.
TEST(RecordingPresetCapture, CopiesSettingsAndDraftScriptValues) {
    AppSettingsData settings;
    settings.quality = RecordingQuality::hd1080;
    settings.microphoneEnabledByDefault = false;
    settings.draftScript.fontSize = 44;
    settings.draftScript.autoTriggerCues = true;
    settings.draftScript.text = "not carried";
    settings.pointerStyle = PointerStyle::dot;
    settings.scenes = {RecordingScene{}};
    const RecordingPreset preset = RecordingPreset::capture("  Spaced  ", settings);
    // The name is stored exactly as given, spaces included.
    EXPECT_EQ(preset.name, "  Spaced  ");
    EXPECT_FALSE(preset.isBuiltIn);
    EXPECT_EQ(preset.quality, RecordingQuality::hd1080);
    EXPECT_FALSE(preset.microphoneEnabled);
    EXPECT_EQ(preset.teleprompterFontSize, 44);
    EXPECT_TRUE(preset.teleprompterAutoTriggerCues);
    EXPECT_EQ(preset.pointerStyle, PointerStyle::dot);
    EXPECT_EQ(preset.scenes, settings.scenes);
    // Each capture gets a new id, even from the same name and settings.
    EXPECT_NE(RecordingPreset::capture("a", settings).id, RecordingPreset::capture("a", settings).id);
}

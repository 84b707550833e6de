// Seeding a new take from the settings: its configuration, its edit and the
// hand calibration of its camera.

#include "storage/AppSettings.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

// Same set-up as the presets tests, with a store of its own named "seeding".
class AppSettingsSeedingTest : public ::testing::Test {
protected:
    AppSettingsSeedingTest() : m_store(test::settingsStore(m_dir, "seeding")), m_settings(*m_store) {}

    test::TempDir m_dir;
    std::unique_ptr<QSettings> m_store;
    AppSettings m_settings;
};

// The source given to every configuration below. The configuration carries it unchanged.
const CaptureSourceSelection kMain = CaptureSourceSelection::display(1, "Main display");

}  // namespace

// The configuration copies the stored camera, frame rate, hand controls, pointer style and scenes.
// With the microphone off by default, the microphone is disabled and no microphone device id is
// set.
TEST_F(AppSettingsSeedingTest, ConfigurationCarriesTheStoredDefaults) {
    m_settings.update([](AppSettingsData& d) {
        d.defaultCameraDeviceID = "cam";
        d.microphoneEnabledByDefault = false;
        d.frameRate = CaptureFrameRate::fps60;
        d.handControls = HandControlMode::pointer;
        d.pointerStyle = PointerStyle::spotlight;
        d.scenes = {RecordingScene{}};
    });
    const RecordingConfiguration c = m_settings.makeRecordingConfiguration(kMain);
    EXPECT_EQ(c.source, kMain);
    EXPECT_EQ(c.cameraDeviceID, "cam");
    EXPECT_FALSE(c.microphoneDeviceID);
    EXPECT_FALSE(c.microphoneEnabled);
    EXPECT_EQ(c.frameRate, CaptureFrameRate::fps60);
    EXPECT_EQ(c.handControls, HandControlMode::pointer);
    EXPECT_EQ(c.pointerStyle, PointerStyle::spotlight);
    EXPECT_EQ(c.scenes, m_settings.data().scenes);
}

// One draft text, and whether the configuration should carry a script for it.
struct ScriptCase {
    const char* name;
    const char* text;
    bool hasScript;
};

class AppSettingsSeedingScript : public AppSettingsSeedingTest, public ::testing::WithParamInterface<ScriptCase> {};

// The draft becomes the take's script only when its text has something besides whitespace. It is
// then carried whole. The font size of 41 lets the equality check cover a field other than the
// text.
TEST_P(AppSettingsSeedingScript, DraftIsCarriedWholeUnlessBlank) {
    const ScriptCase& c = GetParam();
    m_settings.update([&](AppSettingsData& d) {
        d.draftScript.text = QString::fromUtf8(c.text);
        d.draftScript.fontSize = 41;
    });
    const RecordingConfiguration config = m_settings.makeRecordingConfiguration(kMain);
    ASSERT_EQ(config.script.has_value(), c.hasScript);
    if (c.hasScript) {
        EXPECT_EQ(*config.script, m_settings.data().draftScript) << "text unchanged, every field as stored";
    }
}

// Empty text and text of only spaces and line breaks give no script. " Hello\n" is carried with
// its spaces and line break. A bracketed cue alone counts as content.
INSTANTIATE_TEST_SUITE_P(Cases, AppSettingsSeedingScript,
                         ::testing::Values(ScriptCase{"empty", "", false}, ScriptCase{"spacesAndBreaks", "  \n \r\n\t ", false},
                                           ScriptCase{"wordWithSpaces", " Hello\n", true},
                                           ScriptCase{"cueOnly", "[chapter]", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Webcam on/off and corner, click effects, pointer style and clear-on-switch come from the
// configuration. Webcam size, zoom strength, whiteboard layout, codec, pause detection, burn-in
// and the keyboard overlay come from the stored settings. Captions start disabled, and there are
// no cuts and no trim end.
TEST_F(AppSettingsSeedingTest, EditTakesTheTakesChoicesAndTheStoredDefaults) {
    m_settings.update([](AppSettingsData& d) {
        d.cameraEnabledByDefault = true;
        d.captionsEnabledByDefault = true;
        d.captionsBurnIn = false;
        d.webcamSize = 0.3;
        d.autoZoomStrength = 2.2;
        d.whiteboardLayout = WhiteboardLayout::onScreen;
        d.exportCodec = ExportCodec::hevc;
        d.pauseDetection.sensitivity = 0.9;
        d.keyboardOverlayEnabled = false;
    });
    // The configuration is changed after seeding so that each field shows where the edit took it
    // from. For example, cameraEnabledByDefault is true but the take says false, and the edit says
    // false.
    RecordingConfiguration config = m_settings.makeRecordingConfiguration(kMain);
    config.cameraEnabled = false;
    config.webcamCorner = Corner::topLeft;
    config.clickEffectsEnabled = false;
    config.pointerStyle = PointerStyle::dot;
    config.clearAnnotationsOnSourceSwitch = false;

    const EditDecisions edit = m_settings.initialEditDecisions(config);
    EXPECT_FALSE(edit.webcam.enabled) << "the take's choice, not the stored default";
    EXPECT_EQ(edit.webcam.corner, Corner::topLeft);
    EXPECT_EQ(edit.webcam.size, 0.3);
    EXPECT_FALSE(edit.cursor.clickEffectsEnabled);
    EXPECT_EQ(edit.zoom.strength, 2.2);
    EXPECT_FALSE(edit.captions.enabled) << "captions start off even when on by default";
    EXPECT_FALSE(edit.captions.burnIn);
    EXPECT_FALSE(edit.keyboardOverlay.enabled);
    EXPECT_EQ(edit.whiteboard.layout, WhiteboardLayout::onScreen);
    EXPECT_EQ(edit.exportSettings.codec, ExportCodec::hevc);
    EXPECT_EQ(edit.pauseDetection, m_settings.data().pauseDetection);
    EXPECT_EQ(edit.annotations.pointerStyle, PointerStyle::dot);
    EXPECT_FALSE(edit.annotations.clearOnSourceSwitch);
    EXPECT_TRUE(edit.cuts.empty());
    EXPECT_FALSE(edit.trimEnd);
}

// With untouched settings, the seeded edit equals a default-constructed EditDecisions.
TEST_F(AppSettingsSeedingTest, DefaultSettingsSeedTheDefaultEdit) {
    const EditDecisions edit = m_settings.initialEditDecisions(m_settings.makeRecordingConfiguration(kMain));
    EXPECT_EQ(edit, EditDecisions{}) << "the constants equal the edit's own defaults";
}

// One lookup: which camera id is asked for, the points stored under "cam", and whether the entry
// should come back.
struct CalibrationCase {
    const char* name;
    std::optional<QString> cameraID;
    std::vector<QPointF> points;
    bool found;
};

class AppSettingsHandCalibration : public AppSettingsSeedingTest, public ::testing::WithParamInterface<CalibrationCase> {};

// Whatever the case, the entry is stored under "cam" with a date 1000 seconds after the reference
// date. When it is found, every field must equal what was stored.
TEST_P(AppSettingsHandCalibration, GivesTheStoredEntryOnlyWhenItMapsTheScreen) {
    const CalibrationCase& c = GetParam();
    const HandCalibration stored{"cam", c.points, json::dateFromSecondsSinceReferenceDate(1000)};
    m_settings.update([&](AppSettingsData& d) { d.handCalibrations.emplace("cam", stored); });
    const std::optional<HandCalibration> found = m_settings.handCalibration(c.cameraID);
    ASSERT_EQ(found.has_value(), c.found);
    if (c.found) {
        EXPECT_EQ(*found, stored);
    }
}

// Four points, no three of them on one line, inside the unit square.
const std::vector<QPointF> kGood{{0.2, 0.2}, {0.8, 0.25}, {0.75, 0.8}, {0.25, 0.7}};

// An entry under "cam" is not returned for no camera or for another camera id. It is also not
// returned when its four points lie on one line or when there are only three points.
INSTANTIATE_TEST_SUITE_P(Cases, AppSettingsHandCalibration,
                         ::testing::Values(CalibrationCase{"usable", QStringLiteral("cam"), kGood, true},
                                           CalibrationCase{"noCamera", std::nullopt, kGood, false},
                                           CalibrationCase{"otherCamera", QStringLiteral("other"), kGood, false},
                                           CalibrationCase{"pointsOnALine", QStringLiteral("cam"),
                                                           {{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}}, false},
                                           CalibrationCase{"threePoints", QStringLiteral("cam"), {{0, 0}, {1, 0}, {1, 1}}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

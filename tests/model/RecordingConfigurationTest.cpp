// The recording configuration: strict reading with the decoder's errors, the
// source selection's one-key form, the two small capture enumerations and
// equality.

#include "model/RecordingConfiguration.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

using namespace rendivo;

namespace {

// Sets most fields away from their defaults and fills cameraDeviceID and script, but leaves
// microphoneDeviceID unset, so that one value exercises written optionals, an absent optional and
// non-default enumerations. The window title's non-ASCII dash checks that UTF-8 text survives
// encoding.
RecordingConfiguration sample() {
    RecordingConfiguration c;
    c.source = CaptureSourceSelection::window(4242, "Editor — main.cpp");
    c.cameraDeviceID = "usb-cam-1";
    c.microphoneEnabled = false;
    c.quality = RecordingQuality::hd1080;
    c.frameRate = CaptureFrameRate::fps60;
    c.webcamShape = WebcamShape::roundedRectangle;
    c.webcamCorner = Corner::topLeft;
    c.autoZoomEnabled = false;
    TeleprompterScript script;
    script.text = "Hello [chapter]";
    c.script = script;
    c.handControls = HandControlMode::pointerDraw;
    c.pointerStyle = PointerStyle::spotlight;
    RecordingScene first, second;
    first.name = "One";
    second.name = "Two";
    c.scenes = {first, second};
    return c;
}

// The encoded sample is the base object that each strict case changes at exactly one key.
QJsonObject sampleJson() { return sample().toJson().toObject(); }

}  // namespace

TEST(RecordingConfigurationJson, RoundTripsAndLeavesOutAbsentOptionals) {
    const RecordingConfiguration c = sample();
    // Goes through document text and back, not just QJsonValue, so encoding and parsing are both
    // part of the round trip.
    EXPECT_EQ(RecordingConfiguration::fromJson(json::parse(json::encodeDocument(c))), c);

    QJsonObject o = sampleJson();
    // The frame rate is written as its raw number, the quality as its case name, and the source as
    // a one-key object named after its case that holds id and title.
    EXPECT_EQ(o.value("frameRate"), QJsonValue(60));
    EXPECT_EQ(o.value("quality"), QJsonValue("hd1080"));
    EXPECT_EQ(o.value("source"), QJsonValue(QJsonObject{{"window", QJsonObject{{"id", 4242}, {"title", "Editor — main.cpp"}}}}));
    // Removing the two optional keys must decode to empty optionals rather than fail.
    o.remove("cameraDeviceID");
    o.remove("script");
    const RecordingConfiguration read = RecordingConfiguration::fromJson(o);
    EXPECT_FALSE(read.cameraDeviceID);
    EXPECT_FALSE(read.script);
    const QJsonObject again = read.toJson().toObject();
    EXPECT_FALSE(again.contains("cameraDeviceID"));
    EXPECT_FALSE(again.contains("script"));
    EXPECT_FALSE(again.contains("microphoneDeviceID"));
    // With cameraDeviceID and script removed and microphoneDeviceID never set, 17 keys remain, so
    // empty optionals are left out instead of being written as null.
    EXPECT_EQ(again.size(), 17);
}

// One mutation of the sample: key is replaced by value, or removed when value is Undefined; ok
// says whether decoding must succeed; name becomes the test instance's name.
struct ConfigCase {
    const char* name;
    const char* key;
    QJsonValue value;  // Undefined: remove the key
    bool ok;
    const char* errorText;  // exact description when not null
};

class RecordingConfigurationStrict : public ::testing::TestWithParam<ConfigCase> {};

// A single bad key makes the whole fromJson throw DecodingError. The description is compared
// exactly only when errorText is given; otherwise the test just needs the throw.
TEST_P(RecordingConfigurationStrict, FailsWholeOnABadKey) {
    const ConfigCase& c = GetParam();
    QJsonObject o = sampleJson();
    // Undefined cannot be stored in a QJsonObject, so it serves as the marker for removal.
    if (c.value.isUndefined())
        o.remove(c.key);
    else
        o.insert(c.key, c.value);
    if (c.ok) {
        EXPECT_NO_THROW(RecordingConfiguration::fromJson(o));
        return;
    }
    try {
        RecordingConfiguration::fromJson(o);
        // Reached only when fromJson returns normally; an exception of another type escapes the
        // catch and fails the test anyway.
        FAIL() << "expected a decoding error";
    } catch (const DecodingError& e) {
        if (c.errorText) {
            EXPECT_EQ(e.errorDescription(), QString::fromUtf8(c.errorText));
        }
    }
}

const QJsonValue kRemove = QJsonValue(QJsonValue::Undefined);
// A complete display payload with id and title, so that in each source case the only fault is the
// number or names of its keys.
const QJsonObject kDisplay{{"id", 1}, {"title", "Built-in"}};

// Source cases: two known keys, none, or only unknown keys all give the same "expected one" error,
// while an unknown key beside display is accepted. The frame rate must be the number 30 or 60, not
// text. A null cameraDeviceID reads as absent but a number fails, and unknown top-level keys are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingConfigurationStrict,
    ::testing::Values(
        ConfigCase{"sourceBothKeys", "source", QJsonObject{{"display", kDisplay}, {"window", kDisplay}}, false,
                   "Invalid number of keys found, expected one."},
        ConfigCase{"sourceNoKey", "source", QJsonObject{}, false, "Invalid number of keys found, expected one."},
        ConfigCase{"sourceOnlyOtherKeys", "source", QJsonObject{{"screen", kDisplay}}, false,
                   "Invalid number of keys found, expected one."},
        ConfigCase{"sourceDisplayWithExtraKey", "source", QJsonObject{{"display", kDisplay}, {"note", 1}}, true, nullptr},
        ConfigCase{"sourcePayloadWithoutTitle", "source", QJsonObject{{"display", QJsonObject{{"id", 1}}}}, false, nullptr},
        ConfigCase{"sourceMissing", "source", kRemove, false, "No value associated with key \"source\""},
        ConfigCase{"frameRate45", "frameRate", 45, false, nullptr},
        ConfigCase{"frameRateAsText", "frameRate", "30", false, nullptr},
        ConfigCase{"frameRate30", "frameRate", 30, true, nullptr},
        ConfigCase{"qualityUnknown", "quality", "4k", false, nullptr},
        ConfigCase{"cameraEnabledMissing", "cameraEnabled", kRemove, false, nullptr},
        ConfigCase{"cameraEnabledAsText", "cameraEnabled", "true", false, nullptr},
        ConfigCase{"cameraDeviceNull", "cameraDeviceID", QJsonValue::Null, true, nullptr},
        ConfigCase{"cameraDeviceNumber", "cameraDeviceID", 3, false, nullptr},
        ConfigCase{"scriptNotObject", "script", "text", false, nullptr},
        ConfigCase{"scenesOneBad", "scenes", QJsonArray{QJsonObject{}, 5}, false, nullptr},
        ConfigCase{"scenesMissing", "scenes", kRemove, false, nullptr},
        ConfigCase{"pointerStyleUnknown", "pointerStyle", "arrow", false, nullptr},
        ConfigCase{"unknownKeyIgnored", "extra", true, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Equality and hashing both take the case, the id and the title: of three inserted selections two
// are equal, so the set holds 2. A negative id fails decoding.
TEST(CaptureSourceSelection, CaseIdAndTitleAllCount) {
    const auto display = CaptureSourceSelection::display(7, "A");
    EXPECT_NE(display, CaptureSourceSelection::window(7, "A"));
    EXPECT_NE(display, CaptureSourceSelection::display(7, "B"));
    EXPECT_EQ(display, CaptureSourceSelection::display(7, "A"));
    QSet<CaptureSourceSelection> set{display, CaptureSourceSelection::window(7, "A"), CaptureSourceSelection::display(7, "A")};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(CaptureSourceSelection::fromJson(display.toJson()), display);
    EXPECT_THROW(CaptureSourceSelection::fromJson(QJsonValue(QJsonObject{{"display", QJsonObject{{"id", -3}, {"title", "A"}}}})),
                 DecodingError);
}

// The frame rate maps only exact raw values, so 45 gives an empty optional and 60.5 is not
// truncated to 60. Quality names are matched as written, so capitalised "Native" finds nothing.
TEST(CaptureEnumerations, RawValuesAreExact) {
    EXPECT_EQ(captureFrameRateFromRaw(30), CaptureFrameRate::fps30);
    EXPECT_EQ(captureFrameRateFromRaw(60), CaptureFrameRate::fps60);
    EXPECT_FALSE(captureFrameRateFromRaw(45));
    EXPECT_THROW(json::decode<CaptureFrameRate>(QJsonValue(60.5)), DecodingError);
    EXPECT_EQ(json::enumFromName<RecordingQuality>("hd1080"), RecordingQuality::hd1080);
    EXPECT_FALSE(json::enumFromName<RecordingQuality>("Native"));
}

// Equality compares the scenes in order and whether a script is present; once both scripts are
// reset the values are equal again.
TEST(RecordingConfigurationEquality, SceneOrderMatters) {
    RecordingConfiguration a = sample();
    RecordingConfiguration b = a;
    std::swap(b.scenes[0], b.scenes[1]);
    EXPECT_NE(a, b);
    b = a;
    b.script.reset();
    EXPECT_NE(a, b);
    a.script.reset();
    EXPECT_EQ(a, b);
}

/*
 * Tests the JSON decoding and encoding of audio settings and the track edit type behind them. On
 * decoding, the tests check which form is read: the flat legacy keys such as microphoneVolume, or
 * the nested per-track objects. They also check how linear legacy volumes become dB, how track,
 * master, ducking and leveling gains are clamped, and how keyframes are defaulted, sanitised and
 * ordered. Encoding then decoding must give back an equal value, and AudioTrackEdit's constructor,
 * setKeyframes and the audio enumerations' stored names and times are covered too.
 */
#include "model/AudioSettings.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendivo;

namespace {

using rendivo::test::kNaN;
using rendivo::test::kInf;

// Parses the text and decodes it; errors from either step propagate to the test.
AudioSettings readSettings(const char* text) { return AudioSettings::fromJson(json::parse(QByteArray(text))); }

struct FormCase {
    const char* name;
    const char* json;
    double microphoneDB;
    bool microphoneMuted;
    double systemAudioDB;
    bool systemAudioMuted;
};

class AudioSettingsForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(AudioSettingsForms, TrackGainsAndMutes) {
    const FormCase& c = GetParam();
    const AudioSettings s = readSettings(c.json);
    // A tolerance of 0.005 allows for expected values written to two decimals, e.g. 20·log10(0.5)
    // = −6.0206 listed as −6.02.
    EXPECT_NEAR(s.microphone.gainDB, c.microphoneDB, 0.005);
    EXPECT_EQ(s.microphone.muted, c.microphoneMuted);
    EXPECT_NEAR(s.systemAudio.gainDB, c.systemAudioDB, 0.005);
    EXPECT_EQ(s.systemAudio.muted, c.systemAudioMuted);
    // None of these inputs yield keyframes, including those that use the nested track objects.
    EXPECT_TRUE(s.microphone.keyframes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioSettingsForms,
    ::testing::Values(
        FormCase{"emptyObjectDefaults", R"({})", 0, false, 0, false},
        FormCase{"legacyMicHalf", R"({"microphoneVolume": 0.5})", -6.02, false, 0, false},
        FormCase{"legacySystemFormerDefault", R"({"systemAudioVolume": 0.85})", 0, false, 0, false},
        FormCase{"legacySystemNearFormerDefault", R"({"systemAudioVolume": 0.8505})", 0, false, 0, false},
        FormCase{"legacySystemBelowDefault", R"({"systemAudioVolume": 0.84})", 0, false, -1.51, false},
        FormCase{"legacySystemNearUnity", R"({"systemAudioVolume": 1.0005})", 0, false, 0, false},
        FormCase{"legacySystemZero", R"({"systemAudioVolume": 0})", 0, false, -72, false},
        FormCase{"legacySystemNegative", R"({"systemAudioVolume": -1})", 0, false, -72, false},
        FormCase{"legacySystemLoudClamped", R"({"systemAudioVolume": 10})", 0, false, 12, false},
        FormCase{"legacySystemString", R"({"systemAudioVolume": "0.5"})", 0, false, 0, false},
        FormCase{"legacyMicNearUnity", R"({"microphoneVolume": 1.0005})", 0, false, 0, false},
        FormCase{"legacyMicFormerSystemDefaultIsNotReference", R"({"microphoneVolume": 0.85})", -1.41, false, 0, false},
        FormCase{"legacyMutes", R"({"microphoneMuted": true, "systemAudioMuted": "yes"})", 0, true, 0, false},
        FormCase{"nullMicrophoneKeepsLegacyVolumes", R"({"microphone": null, "microphoneVolume": 0.5})", -6.02, false, 0, false},
        FormCase{"nullMicrophoneWithSystemAudioChoosesNewForm",
                 R"({"microphone": null, "systemAudio": {"gainDB": 3}, "microphoneVolume": 0.5})", 0, false, 3, false},
        FormCase{"systemAudioChoosesNewForm",
                 R"({"systemAudio": {"gainDB": 3}, "microphoneVolume": 0.5, "microphoneMuted": true})", 0, false, 3, false},
        FormCase{"trackGainClampedHigh", R"({"microphone": {"gainDB": 20}, "systemAudio": {"gainDB": -100}})", 12, false, -72, false},
        FormCase{"trackGainString", R"({"microphone": {"gainDB": "3", "muted": true}})", 0, true, 0, false},
        FormCase{"trackNotObject", R"({"microphone": [1], "systemAudio": {"muted": true}})", 0, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Anything but a JSON object, null included, throws DecodingError.
TEST(AudioSettingsDecoding, NotAnObjectFails) {
    EXPECT_THROW(AudioSettings::fromJson(QJsonValue(3)), DecodingError);
    EXPECT_THROW(AudioSettings::fromJson(QJsonValue(QJsonValue::Null)), DecodingError);
}

// Time −3 clamps to 0 and gain 40 to 12, a missing gainDB becomes 0, and missing ids get fresh,
// distinct, non-null ones. Sorting is stable: the id-less keyframe at time 1 stays ahead of the
// one with an id.
TEST(AudioSettingsDecoding, KeyframesClampedDefaultedAndSortedStably) {
    const AudioSettings s = readSettings(R"({"microphone": {"keyframes": [
        {"time": 2, "gainDB": -6}, {"time": 1}, {"time": -3, "gainDB": 40},
        {"id": "3F2504E0-4F89-41D3-9A0C-0305E82C3301", "time": 1, "gainDB": -9}]}})");
    const auto& k = s.microphone.keyframes;
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[0].time, 0);
    EXPECT_EQ(k[0].gainDB, 12);
    EXPECT_EQ(k[1].time, 1);
    EXPECT_EQ(k[1].gainDB, 0);
    EXPECT_EQ(k[2].time, 1) << "equal times keep their order";
    EXPECT_EQ(k[2].gainDB, -9);
    EXPECT_EQ(k[2].id, QUuid("3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
    EXPECT_EQ(k[3].time, 2);
    EXPECT_EQ(k[3].gainDB, -6);
    EXPECT_FALSE(k[0].id.isNull());
    EXPECT_NE(k[0].id, k[1].id);
}

// A single element that is not an object (5) discards the whole keyframe list, but the track's
// gain and mute survive.
TEST(AudioSettingsDecoding, OneBadKeyframeEmptiesTheAutomationButKeepsGain) {
    const AudioSettings s = readSettings(R"({"microphone": {"gainDB": -4, "muted": true, "keyframes": [{"time": 1, "gainDB": -3}, 5]}})");
    EXPECT_TRUE(s.microphone.keyframes.empty());
    EXPECT_EQ(s.microphone.gainDB, -4);
    EXPECT_TRUE(s.microphone.muted);
}

struct NestedCase {
    const char* name;
    const char* json;
    double masterDB;
    double duckAmountDB;
    DuckAttack attack;
    DuckRelease release;
    double levelingDB;
    std::optional<double> measuredSpeechDB;
    std::optional<double> measuredPeakDB;
};

class AudioSettingsNested : public ::testing::TestWithParam<NestedCase> {};

// Exact equality fits here because these values come from clamps and defaults, not from
// conversions.
TEST_P(AudioSettingsNested, ClampsAndDefaults) {
    const NestedCase& c = GetParam();
    const AudioSettings s = readSettings(c.json);
    EXPECT_EQ(s.masterGainDB, c.masterDB);
    EXPECT_EQ(s.ducking.amountDB, c.duckAmountDB);
    EXPECT_EQ(s.ducking.attack, c.attack);
    EXPECT_EQ(s.ducking.release, c.release);
    EXPECT_EQ(s.voiceLeveling.gainDB, c.levelingDB);
    EXPECT_EQ(s.voiceLeveling.measuredSpeechDB, c.measuredSpeechDB);
    EXPECT_EQ(s.voiceLeveling.measuredPeakDB, c.measuredPeakDB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioSettingsNested,
    ::testing::Values(
        NestedCase{"defaults", R"({})", 0, -12, DuckAttack::medium, DuckRelease::medium, 0, std::nullopt, std::nullopt},
        NestedCase{"duckAmountTooDeep", R"({"ducking": {"amountDB": -60}})", 0, -40, DuckAttack::medium, DuckRelease::medium,
                   0, std::nullopt, std::nullopt},
        NestedCase{"duckAmountPositive", R"({"ducking": {"amountDB": 3, "attack": "fast", "release": "slow"}})", 0, 0,
                   DuckAttack::fast, DuckRelease::slow, 0, std::nullopt, std::nullopt},
        NestedCase{"unknownAttackAndCapitalRelease", R"({"ducking": {"attack": "slow", "release": "Slow"}})", 0, -12,
                   DuckAttack::medium, DuckRelease::medium, 0, std::nullopt, std::nullopt},
        NestedCase{"duckingNotObject", R"({"ducking": true})", 0, -12, DuckAttack::medium, DuckRelease::medium, 0,
                   std::nullopt, std::nullopt},
        NestedCase{"masterClamped", R"({"masterGainDB": 20})", 12, -12, DuckAttack::medium, DuckRelease::medium, 0,
                   std::nullopt, std::nullopt},
        NestedCase{"masterClampedLow", R"({"masterGainDB": -50, "microphone": {}})", -12, -12, DuckAttack::medium,
                   DuckRelease::medium, 0, std::nullopt, std::nullopt},
        NestedCase{"levelingClampedAndBadPeak",
                   R"({"voiceLeveling": {"gainDB": -20, "measuredSpeechDB": -31.5, "measuredPeakDB": "x"}})", 0, -12,
                   DuckAttack::medium, DuckRelease::medium, -12, -31.5, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioSettingsEncoding, DefaultWritesEveryKeyAndNoLegacyOrMeasurements) {
    const QJsonObject o = AudioSettings().toJson().toObject();
    EXPECT_EQ(o.keys(), (QStringList{"ducking", "masterGainDB", "microphone", "systemAudio", "voiceLeveling"}));
    for (const char* track : {"microphone", "systemAudio"}) {
        const QJsonObject t = o.value(track).toObject();
        EXPECT_EQ(t.value("gainDB").toDouble(-1), 0);
        EXPECT_EQ(t.value("muted"), QJsonValue(false));
        EXPECT_TRUE(t.value("keyframes").isArray());
        EXPECT_TRUE(t.value("keyframes").toArray().isEmpty());
    }
    const QJsonObject ducking = o.value("ducking").toObject();
    EXPECT_EQ(ducking.value("enabled"), QJsonValue(false));
    EXPECT_EQ(ducking.value("amountDB").toDouble(), -12);
    EXPECT_EQ(ducking.value("attack").toString(), "medium");
    EXPECT_EQ(ducking.value("release").toString(), "medium");
    EXPECT_EQ(o.value("voiceLeveling").toObject().keys(), (QStringList{"enabled", "gainDB"}));
}

// The value goes through bytes and back, covering keyframes, ducking enums and both leveling
// measurements.
TEST(AudioSettingsEncoding, RoundTripKeepsEverything) {
    AudioSettings s;
    s.microphone = AudioTrackEdit(-3, true);
    s.microphone.setKeyframes({{0.5, -6}, {2, 0}});
    s.systemAudio.gainDB = 4;
    s.masterGainDB = -2;
    s.ducking = DuckingSettings{true, -18, DuckAttack::fast, DuckRelease::slow};
    s.voiceLeveling = VoiceLevelingSettings{true, 5, -25.1, -6.5};
    const AudioSettings back = AudioSettings::fromJson(json::parse(json::toBytes(s.toJson())));
    EXPECT_EQ(back, s);
}

// Non-finite gains map as NaN → 0, +∞ → +12, −∞ → −72; keyframes given late-then-early come out
// sorted by time, matched by id.
TEST(AudioTrackEditInit, ClampsGainAndSortsKeyframes) {
    AudioGainKeyframe late;
    late.time = 5;
    AudioGainKeyframe early;
    early.time = 1;
    EXPECT_EQ(AudioTrackEdit(kNaN, false).gainDB, 0);
    EXPECT_EQ(AudioTrackEdit(kInf, false).gainDB, 12);
    EXPECT_EQ(AudioTrackEdit(-kInf, true).gainDB, -72);
    const AudioTrackEdit edit(-3, true, {late, early});
    EXPECT_EQ(edit.keyframes[0].id, early.id);
    EXPECT_EQ(edit.keyframes[1].id, late.id);
    EXPECT_TRUE(edit.muted);
}

// Times below 0 and NaN become 0, while gains map NaN → 0, −80 → −72 and +∞ → +12; the given order
// is kept and fresh ids are assigned.
TEST(AudioTrackEditKeyframes, SetKeyframesSanitisesInGivenOrderWithFreshIds) {
    AudioTrackEdit edit;
    edit.setKeyframes({{-1, 3}, {2, kNaN}, {4, -80}, {kNaN, kInf}});
    ASSERT_EQ(edit.keyframes.size(), 4u);
    EXPECT_EQ(edit.keyframes[0].time, 0);
    EXPECT_EQ(edit.keyframes[0].gainDB, 3);
    EXPECT_EQ(edit.keyframes[1].time, 2);
    EXPECT_EQ(edit.keyframes[1].gainDB, 0);
    EXPECT_EQ(edit.keyframes[2].time, 4);
    EXPECT_EQ(edit.keyframes[2].gainDB, -72);
    EXPECT_EQ(edit.keyframes[3].time, 0);
    EXPECT_EQ(edit.keyframes[3].gainDB, 12);
    EXPECT_NE(edit.keyframes[0].id, edit.keyframes[1].id);

    // Unlike the constructor, setKeyframes does not sort, so 5 stays ahead of 1.
    edit.setKeyframes({{5, 0}, {1, 0}});
    ASSERT_EQ(edit.keyframes.size(), 2u);
    EXPECT_EQ(edit.keyframes[0].time, 5) << "not sorted again";
    EXPECT_EQ(edit.keyframes[1].time, 1);
}

// Stored names are case-sensitive ("SystemAudio" is rejected), and attack and release presets map
// to fixed durations in seconds.
TEST(AudioEnumerations, StoredStrings) {
    EXPECT_EQ(json::enumName(AudioTrack::microphone), "microphone");
    EXPECT_EQ(json::enumName(AudioTrack::systemAudio), "systemAudio");
    EXPECT_EQ(json::enumFromName<AudioTrack>("SystemAudio"), std::nullopt);
    EXPECT_EQ(json::enumFromName<DuckRelease>("slow"), DuckRelease::slow);
    EXPECT_DOUBLE_EQ(attackSeconds(DuckAttack::fast), 0.05);
    EXPECT_DOUBLE_EQ(attackSeconds(DuckAttack::medium), 0.15);
    EXPECT_DOUBLE_EQ(releaseSeconds(DuckRelease::fast), 0.25);
    EXPECT_DOUBLE_EQ(releaseSeconds(DuckRelease::medium), 0.6);
    EXPECT_DOUBLE_EQ(releaseSeconds(DuckRelease::slow), 1.2);
}

}  // namespace

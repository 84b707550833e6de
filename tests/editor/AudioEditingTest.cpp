/*
 * Tests the static AudioEditing functions that change track gain, gain keyframes, range gain,
 * fades, voice leveling, ducking and range selection on an AudioSettings value. Keyframes are set
 * up from time/gain pairs with withKeyframes and read back with expectPoints, which ignores ids;
 * every edit runs against a 60 s recording. The cases fix the clamping rules (gains to -72…12 dB,
 * times to 0…60 s, NaN as 0), keyframe ordering, the 0.05 s ramps around a range gain, and how
 * fades and ducks sample the existing curve, which the expected numbers show to be linear between
 * keyframes.
 */
#include "editor/AudioEditing.h"
#include "support/NonFiniteValues.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

using namespace rendivo;
using P = AudioEnvelope::Point;
using Points = std::vector<P>;

namespace {

using rendivo::test::kNaN;
using rendivo::test::kInf;
// Recording length in seconds passed to every edit that clamps times; 60 s is also where clamped
// times land in the expectations.
constexpr double kDuration = 60;

AudioGainKeyframe keyframe(double time, double gainDB) {
    AudioGainKeyframe k;
    k.time = time;
    k.gainDB = gainDB;
    return k;
}

// Starts from default AudioSettings, so the other track stays at its defaults and tests can
// compare it against AudioTrackEdit().
AudioSettings withKeyframes(AudioTrack track, const Points& points) {
    AudioSettings audio;
    for (const P& p : points)
        audio.track(track).keyframes.push_back(keyframe(p.time, p.gainDB));
    return audio;
}

Points pointsOf(const AudioTrackEdit& edit) {
    Points points;
    for (const AudioGainKeyframe& k : edit.keyframes)
        points.push_back(P{k.time, k.gainDB});
    return points;
}

// Compares time and gain to 1e-9 so interpolated values such as -3.9 match; the size check is
// fatal, which returns from this helper before indexing past the end.
void expectPoints(const AudioTrackEdit& edit, const Points& expected) {
    const Points actual = pointsOf(edit);
    ASSERT_EQ(actual.size(), expected.size()) << "keyframe count";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].time, expected[i].time, 1e-9) << "keyframe " << i;
        EXPECT_NEAR(actual[i].gainDB, expected[i].gainDB, 1e-9) << "keyframe " << i;
    }
}

template <typename Case>
std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name);
}

// --- Track gain ---

struct GainCase {
    const char* name;
    double gainDB;
    double stored;
};

class TrackGain : public ::testing::TestWithParam<GainCase> {};

TEST_P(TrackGain, IsClampedWithNaNAsUnity) {
    AudioSettings audio;
    AudioEditing::setTrackGain(audio, AudioTrack::microphone, GetParam().gainDB);
    EXPECT_EQ(audio.microphone.gainDB, GetParam().stored);
    EXPECT_EQ(audio.systemAudio, AudioTrackEdit());
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackGain,
                         ::testing::Values(GainCase{"aboveCeiling", 20, 12}, GainCase{"belowFloor", -100, -72},
                                           GainCase{"nan", kNaN, 0}, GainCase{"inside", -3.5, -3.5}),
                         nameOf<GainCase>);

// --- addKeyframe ---

struct AddCase {
    const char* name;
    Points existing;
    double time;
    std::optional<double> gainDB;
    P added;
};

class AddKeyframe : public ::testing::TestWithParam<AddCase> {};

// The returned keyframe must appear in the track exactly once, the track must stay sorted by time,
// and the other track must gain nothing.
TEST_P(AddKeyframe, AddsClampedInTimeOrderAndReturnsIt) {
    const AddCase& c = GetParam();
    AudioSettings audio = withKeyframes(AudioTrack::systemAudio, c.existing);
    const AudioGainKeyframe added =
        AudioEditing::addKeyframe(audio, AudioTrack::systemAudio, c.time, c.gainDB, kDuration);

    EXPECT_NEAR(added.time, c.added.time, 1e-12);
    EXPECT_NEAR(added.gainDB, c.added.gainDB, 1e-12);
    const std::vector<AudioGainKeyframe>& keyframes = audio.systemAudio.keyframes;
    ASSERT_EQ(keyframes.size(), c.existing.size() + 1);
    EXPECT_EQ(std::count(keyframes.begin(), keyframes.end(), added), 1);
    EXPECT_TRUE(std::is_sorted(keyframes.begin(), keyframes.end(),
                               [](const auto& l, const auto& r) { return l.time < r.time; }));
    EXPECT_TRUE(audio.microphone.keyframes.empty());
}

// Two keyframes rising from -6 dB at 1 s to 0 dB at 3 s, used to see how an unset gain is read off
// the curve.
const Points kRise{{1, -6}, {3, 0}};

// Without a given gain the new keyframe takes the curve's value at its time: 0 dB with no
// keyframes, -6 dB before the first keyframe, -3 dB halfway between 1 s and 3 s, 0 dB after the
// last. Times are clamped to 0…60 s and a NaN time becomes 0; a given gain is clamped (20 to 12)
// and a NaN gain becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddKeyframe,
    ::testing::Values(AddCase{"negativeTimeWithoutKeyframes", {}, -3, std::nullopt, {0, 0}},
                      AddCase{"pastTheEnd", {}, 99, std::nullopt, {kDuration, 0}},
                      AddCase{"nanTime", kRise, kNaN, std::nullopt, {0, -6}},
                      AddCase{"betweenTakesTheCurve", kRise, 2, std::nullopt, {2, -3}},
                      AddCase{"afterTakesTheLastValue", kRise, 10, std::nullopt, {10, 0}},
                      AddCase{"givenGainClamped", kRise, 2, 20.0, {2, 12}},
                      AddCase{"givenNaNGain", kRise, 0.5, kNaN, {0.5, 0}}),
    nameOf<AddCase>);

// With equal times the new keyframe is placed after the one already there, and it gets an id of
// its own.
TEST(AddKeyframe, EqualTimeGoesAfterTheExistingOne) {
    AudioSettings audio = withKeyframes(AudioTrack::microphone, {{2, -10}});
    const QUuid first = audio.microphone.keyframes[0].id;
    const AudioGainKeyframe added = AudioEditing::addKeyframe(audio, AudioTrack::microphone, 2, -20.0, kDuration);
    ASSERT_EQ(audio.microphone.keyframes.size(), 2u);
    EXPECT_EQ(audio.microphone.keyframes[0].id, first);
    EXPECT_EQ(audio.microphone.keyframes[1].id, added.id);
    EXPECT_NE(added.id, first);
}

// --- updateKeyframe and deleteKeyframe ---

TEST(UpdateKeyframe, MovingPastANeighbourResorts) {
    // Moving the 1 s keyframe to 4 s keeps its -6 dB gain and id and re-sorts it between 3 s and 5
    // s; a time of 999 s is clamped to 60 and -100 dB to -72; an unset time keeps 60 s while a NaN
    // gain becomes 0.
    AudioSettings audio = withKeyframes(AudioTrack::microphone, {{1, -6}, {3, 0}, {5, -2}});
    const QUuid moved = audio.microphone.keyframes[0].id;
    AudioEditing::updateKeyframe(audio, moved, AudioTrack::microphone, 4.0, std::nullopt, kDuration);
    expectPoints(audio.microphone, {{3, 0}, {4, -6}, {5, -2}});
    EXPECT_EQ(audio.microphone.keyframes[1].id, moved);

    AudioEditing::updateKeyframe(audio, moved, AudioTrack::microphone, 999.0, -100.0, kDuration);
    expectPoints(audio.microphone, {{3, 0}, {5, -2}, {kDuration, -72}});
    AudioEditing::updateKeyframe(audio, moved, AudioTrack::microphone, std::nullopt, kNaN, kDuration);
    expectPoints(audio.microphone, {{3, 0}, {5, -2}, {kDuration, 0}});
}

// An id found only on the other track counts as unknown, so updating with the wrong track argument
// leaves everything as it was.
TEST(UpdateKeyframe, UnknownIdOrOtherTrackChangesNothing) {
    const AudioSettings before = withKeyframes(AudioTrack::microphone, {{1, -6}, {3, 0}});
    AudioSettings audio = before;
    AudioEditing::updateKeyframe(audio, QUuid::createUuid(), AudioTrack::microphone, 0.0, 0.0, kDuration);
    AudioEditing::updateKeyframe(audio, before.microphone.keyframes[0].id, AudioTrack::systemAudio, 0.0, 0.0,
                                 kDuration);
    AudioEditing::deleteKeyframe(audio, QUuid::createUuid(), AudioTrack::microphone);
    EXPECT_EQ(audio, before);
}

TEST(DeleteKeyframe, RemovesEveryKeyframeWithTheIdKeepingTheOrder) {
    // Keyframes 0 and 2 are given the same id, so the delete must remove both, at 1 s and 3 s, and
    // keep the rest in order.
    AudioSettings audio = withKeyframes(AudioTrack::microphone, {{1, -6}, {2, -5}, {3, 0}, {4, -1}});
    audio.microphone.keyframes[2].id = audio.microphone.keyframes[0].id;
    AudioEditing::deleteKeyframe(audio, audio.microphone.keyframes[0].id, AudioTrack::microphone);
    expectPoints(audio.microphone, {{2, -5}, {4, -1}});
}

// Only the microphone goes back to the default AudioTrackEdit; the system audio gain of 3 dB
// survives.
TEST(ResetTrack, ClearsGainMuteAndKeyframesOfThatTrackOnly) {
    AudioSettings audio = withKeyframes(AudioTrack::microphone, {{1, -6}});
    audio.microphone.gainDB = -4;
    audio.microphone.muted = true;
    audio.systemAudio.gainDB = 3;
    AudioEditing::resetTrack(audio, AudioTrack::microphone);
    EXPECT_EQ(audio.microphone, AudioTrackEdit());
    EXPECT_EQ(audio.systemAudio.gainDB, 3);
}

// --- Envelope edits ---

struct EnvelopeCase {
    const char* name;
    Points existing;
    std::function<void(AudioSettings&)> edit;
    Points expected;
};

class EnvelopeEdit : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeEdit, GivesTheKeyframes) {
    const EnvelopeCase& c = GetParam();
    AudioSettings audio = withKeyframes(AudioTrack::microphone, c.existing);
    c.edit(audio);
    expectPoints(audio.microphone, c.expected);
}

auto rangeGain(double lo, double hi, double gainDB) {
    return [=](AudioSettings& audio) {
        AudioEditing::applyRangeGain(audio, AudioTrack::microphone, TimeRange{lo, hi}, gainDB);
    };
}
auto fadeIn(double start, double length) {
    return [=](AudioSettings& audio) {
        AudioEditing::fadeIn(audio, AudioTrack::microphone, start, length, kDuration);
    };
}
auto fadeOut(double end, double length) {
    return [=](AudioSettings& audio) {
        AudioEditing::fadeOut(audio, AudioTrack::microphone, end, length, kDuration);
    };
}

// Range gain sets the range to the given gain and adds 0.05 s ramps outside it back to the old
// curve: for the curve (0,0),(3,-6),(10,-20) the ramp at 1.95 s reads -6·1.95/3 = -3.9, and at
// 4.05 s it reads -6 - 2·1.05 = -8.1, while the old keyframe at 3 s inside the range is dropped. A
// ramp that would start before 0 is left out, reversed bounds are swapped and an empty range
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeEdit,
    ::testing::Values(
        EnvelopeCase{"rangeGainWithRamps", {}, rangeGain(2, 4, -10), {{1.95, 0}, {2, -10}, {4, -10}, {4.05, 0}}},
        EnvelopeCase{"rangeGainFromZeroHasNoFrontRamp", {}, rangeGain(0, 1, -8), {{0, -8}, {1, -8}, {1.05, 0}}},
        EnvelopeCase{"rangeGainReversedBounds", {}, rangeGain(4, 2, -10), {{1.95, 0}, {2, -10}, {4, -10}, {4.05, 0}}},
        EnvelopeCase{"rangeGainReturnsToTheOldCurve",
                     {{0, 0}, {3, -6}, {10, -20}},
                     rangeGain(2, 4, 5),
                     {{0, 0}, {1.95, -3.9}, {2, 5}, {4, 5}, {4.05, -8.1}, {10, -20}}},
        EnvelopeCase{"rangeGainClamped", {}, rangeGain(2, 4, 40), {{1.95, 0}, {2, 12}, {4, 12}, {4.05, 0}}},
        EnvelopeCase{"rangeGainNaNAsUnity", {{0, -10}}, rangeGain(2, 4, kNaN), {{0, -10}, {1.95, -10}, {2, 0}, {4, 0}, {4.05, -10}}},
        EnvelopeCase{"rangeGainEmptyRangeChangesNothing", {{1, -6}}, rangeGain(60, 60, -10), {{1, -6}}},
        EnvelopeCase{"fadeInOfZeroLength", {}, fadeIn(5, 0), {{5, -72}, {5.01, 0}}},
        EnvelopeCase{"fadeInDropsEarlierKeyframes",
                     {{1, -6}, {4, -3}, {6, -4}, {9, -9}},
                     fadeIn(5, 2),
                     {{5, -72}, {7, -5.666666666666667}, {9, -9}}},
        EnvelopeCase{"fadeInInfiniteLengthSpansTheRecording", {}, fadeIn(5, kInf), {{5, -72}, {65, 0}}},
        EnvelopeCase{"fadeOutStartsNoEarlierThanZero", {{0.2, -6}}, fadeOut(0.5, 2), {{0, -6}, {0.5, -72}}},
        EnvelopeCase{"fadeOutDropsLaterKeyframes",
                     {{1, -6}, {8, -2}, {20, -3}},
                     fadeOut(10, 4),
                     {{1, -6}, {6, -3.142857142857143}, {10, -72}}}),
    nameOf<EnvelopeCase>);

// The two old keyframes plus four new ones give six, and every one carries a new id, even the
// untouched ones at 0.5 s and 30 s.
TEST(EnvelopeEdit, RangeGainRenewsEveryIdOfTheTrack) {
    AudioSettings audio = withKeyframes(AudioTrack::microphone, {{0.5, -2}, {30, -4}});
    const AudioSettings before = audio;
    AudioEditing::applyRangeGain(audio, AudioTrack::microphone, TimeRange{10, 12}, -6);
    ASSERT_EQ(audio.microphone.keyframes.size(), 6u);
    for (const AudioGainKeyframe& k : audio.microphone.keyframes)
        for (const AudioGainKeyframe& old : before.microphone.keyframes)
            EXPECT_NE(k.id, old.id);
    EXPECT_EQ(audio.microphone.keyframes.front().time, 0.5);
    EXPECT_EQ(audio.microphone.keyframes.back().time, 30);
}

// --- Voice leveling ---

AudioWaveform steadyVoice(float rms, float peak, size_t buckets = 300) {
    AudioWaveform w;
    w.peaks.assign(buckets, peak);
    w.rms.assign(buckets, rms);
    return w;
}

// An RMS of 0.05 is -26.02 dBFS and a peak of 0.5 is -6.02 dBFS (20·log10 of each); leveling is
// switched on with +5 dB, and the summary line rounds each value to one decimal and signs the
// gain.
TEST(LevelVoice, SwitchesLevelingOnWithTheMeasurement) {
    AudioSettings audio;
    const auto measured = AudioEditing::levelVoice(audio, steadyVoice(0.05f, 0.5f));
    ASSERT_TRUE(measured);
    EXPECT_TRUE(audio.voiceLeveling.enabled);
    EXPECT_NEAR(audio.voiceLeveling.gainDB, 5.0, 1e-9);
    ASSERT_TRUE(audio.voiceLeveling.measuredSpeechDB && audio.voiceLeveling.measuredPeakDB);
    EXPECT_NEAR(*audio.voiceLeveling.measuredSpeechDB, -26.02, 0.01);
    EXPECT_NEAR(*audio.voiceLeveling.measuredPeakDB, -6.02, 0.01);
    EXPECT_EQ(AudioEditing::levelVoiceLine(*measured),
              QString::fromUtf8("Level Voice: speech -26.0 dBFS, peak -6.0 dBFS \u2192 +5.0 dB"));
}

// An empty waveform and an all-silent one both count as no speech: the call returns nothing and
// keeps the earlier gain of 2 dB.
TEST(LevelVoice, WithoutSpeechChangesNothing) {
    for (const AudioWaveform& w : {AudioWaveform(), steadyVoice(0, 0)}) {
        AudioSettings audio;
        audio.voiceLeveling.gainDB = 2;
        const AudioSettings before = audio;
        EXPECT_FALSE(AudioEditing::levelVoice(audio, w));
        EXPECT_EQ(audio, before);
    }
}

TEST(LevelVoice, LineHasAPointUnderADecimalCommaLocale) {
    const QLocale previousDefault;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next setlocale call.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // The C library's comma locale is checked where it is installed; Qt's
    // German default locale always is.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString line = AudioEditing::levelVoiceLine({-26.04, -6.02, -0.31});
    // Both locales are restored before the assertion, so a failure here cannot leave a comma
    // locale for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(previousDefault);
    EXPECT_EQ(line, QString::fromUtf8("Level Voice: speech -26.0 dBFS, peak -6.0 dBFS \u2192 -0.3 dB"));
}

// --- Ducking into keyframes ---

TEST(DuckingToKeyframes, EmptyDuckChangesNothing) {
    AudioSettings audio = withKeyframes(AudioTrack::systemAudio, {{1, -6}});
    const AudioSettings before = audio;
    EXPECT_FALSE(AudioEditing::addDuckingToKeyframes(audio, AudioEnvelope()));
    EXPECT_EQ(audio, before);
}

// The duck is added onto the system audio curve at each duck point while the existing keyframes
// stay: the old curve falls 6.4 dB per second from -2 dB, so 5 s reads -34 - 12 = -46 and 7 s
// reads -46.8 + 0. With a single -66 dB keyframe at 5 s, both the duck point and the shifted
// keyframe at 5 s reach -78 and are clamped to -72, hence the repeated point.
TEST(DuckingToKeyframes, AddsTheDuckIntoTheSystemAudioClamped) {
    AudioSettings audio = withKeyframes(AudioTrack::systemAudio, {{0, -2}, {10, -66}});
    const AudioEnvelope duck = AudioEnvelope::normalized({{4, 0}, {5, -12}, {6, -12}, {7, 0}});
    EXPECT_TRUE(AudioEditing::addDuckingToKeyframes(audio, duck));
    expectPoints(audio.systemAudio,
                 {{0, -2}, {4, -27.6}, {5, -46}, {6, -52.4}, {7, -46.8}, {10, -66}});
    EXPECT_TRUE(audio.microphone.keyframes.empty());

    AudioSettings deep = withKeyframes(AudioTrack::systemAudio, {{5, -66}});
    EXPECT_TRUE(AudioEditing::addDuckingToKeyframes(deep, duck));
    expectPoints(deep.systemAudio, {{4, -66}, {5, -72}, {5, -72}, {6, -72}, {7, -66}});
}

// --- Range selection ---

struct SelectCase {
    const char* name;
    double a;
    double b;
    std::optional<TimeRange> selected;
};

class SelectRange : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectRange, OrdersClampsAndDropsShortRanges) {
    EXPECT_EQ(AudioEditing::selectedRange(GetParam().a, GetParam().b, kDuration), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectRange,
                         ::testing::Values(SelectCase{"reversed", 4, 3, TimeRange{3, 4}},
                                           SelectCase{"tooShort", 3, 3.04, std::nullopt},
                                           SelectCase{"justLongEnough", 3, 3.0625, TimeRange{3, 3.0625}},
                                           SelectCase{"negativeClamped", -1, 2, TimeRange{0, 2}},
                                           SelectCase{"pastEndClamped", 50, 90, TimeRange{50, kDuration}},
                                           SelectCase{"bothPastEnd", 70, 90, std::nullopt},
                                           SelectCase{"nanAsZero", kNaN, 2, TimeRange{0, 2}}),
                         nameOf<SelectCase>);

struct MarkCase {
    const char* name;
    bool markIn;
    double time;
    std::optional<TimeRange> current;
    TimeRange selected;
};

class MarkRange : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkRange, SetsOneEnd) {
    const MarkCase& c = GetParam();
    const TimeRange selected = c.markIn ? AudioEditing::markedIn(c.time, c.current, kDuration)
                                        : AudioEditing::markedOut(c.time, c.current, kDuration);
    EXPECT_EQ(selected, c.selected);
}

// Marking in keeps the current end when the new start lies before it; otherwise, or with no
// selection, the end becomes start + 1 s, or the recording's end with no selection, clamped to 60
// s (59.5 gives 59.5…60). Marking out works the other way: an out point at or before the start
// pulls the start back to out - 1 s, clamped to 0 (4 gives 3…4, 0.5 gives 0…0.5).
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkRange,
    ::testing::Values(MarkCase{"inWithoutSelection", true, 10, std::nullopt, {10, 60}},
                      MarkCase{"inPastTheEndReachesOneSecond", true, 10, TimeRange{2, 8}, {10, 11}},
                      MarkCase{"inInsideKeepsTheEnd", true, 5, TimeRange{2, 8}, {5, 8}},
                      MarkCase{"inAtTheEndIsEmpty", true, 60, std::nullopt, {60, 60}},
                      MarkCase{"inNearTheEnd", true, 59.5, TimeRange{2, 8}, {59.5, 60}},
                      MarkCase{"inNegative", true, -5, TimeRange{2, 8}, {0, 8}},
                      MarkCase{"outBeforeTheStartReachesBack", false, 0.5, TimeRange{2, 8}, {0, 0.5}},
                      MarkCase{"outWithoutSelection", false, 30, std::nullopt, {0, 30}},
                      MarkCase{"outInsideKeepsTheStart", false, 5, TimeRange{2, 8}, {2, 5}},
                      MarkCase{"outBeforeTheStart", false, 4, TimeRange{6, 8}, {3, 4}},
                      MarkCase{"outPastTheEnd", false, 99, TimeRange{2, 8}, {2, 60}}),
    nameOf<MarkCase>);

// Marking in at 60 s gives the empty range 60…60, and range gain over an empty range leaves the
// keyframes as they were.
TEST(MarkRange, EmptyMarkedRangeTakesNoRangeGain) {
    AudioSettings audio = withKeyframes(AudioTrack::microphone, {{1, -6}});
    const AudioSettings before = audio;
    AudioEditing::applyRangeGain(audio, AudioTrack::microphone, AudioEditing::markedIn(60, std::nullopt, kDuration),
                                 -10);
    EXPECT_EQ(audio, before);
}

}  // namespace

/*
 * Checks meterLevels. It reads each available track's waveform bucket at a given time, applies the
 * mix plan's gains, mutes and cuts, and sums the tracks into a master reading in dB. Helpers build
 * one-second steady waveforms, single-point gain envelopes, plans keyed by track and a timeline
 * with one cut. Each case states which track readings must exist, their levels within 0.01 dB, and
 * their mute and clipping flags.
 */
#include "editor/AudioMeterLevel.h"
#include "support/NonFiniteValues.h"

#include "AudioTrackNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace rendivo;

namespace {

using rendivo::test::mic;
using rendivo::test::sys;
// Both tracks are offered as available in the parameterized cases, so a missing reading there
// comes from the plan or the waveforms.
constexpr AudioTrack kBoth[] = {mic, sys};
using rendivo::test::kNaN;

// One second of 0.01 s buckets at a constant level.
AudioWaveform steady(float peak, float rms) {
    AudioWaveform w;
    w.peaks.assign(100, peak);
    w.rms.assign(100, rms);
    return w;
}

// Builds a constant gain: an envelope with a single point at time 0 holding gainDB.
AudioMixPlan::Track entry(AudioTrack track, double gainDB, bool muted = false) {
    AudioMixPlan::Track t;
    t.track = track;
    t.sourceEnvelope = AudioEnvelope::normalized({{0, gainDB}});
    t.muted = muted;
    return t;
}

// Tracks are stored by their track key, so a second entry for the same track replaces the first.
AudioMixPlan planOf(std::vector<AudioMixPlan::Track> tracks, double masterGainDB = 0, double trimDB = 0,
                    CutTimeline timeline = {}) {
    AudioMixPlan plan;
    for (const AudioMixPlan::Track& t : tracks)
        plan.tracks[t.track] = t;
    plan.masterGainDB = masterGainDB;
    plan.safetyTrimDB = trimDB;
    plan.timeline = std::move(timeline);
    return plan;
}

CutTimeline cutFrom(double start, double end) {
    TimelineCut cut;
    cut.start = start;
    cut.end = end;
    return CutTimeline({cut}, 1);
}

// One reading's expectation: rms and peak in dB plus the mute and clipping flags.
struct Expected {
    double rmsDB;
    double peakDB;
    bool muted;
    bool clipping;
};

// An empty microphone or systemAudio means that reading must be absent. The master reading is
// checked in every case.
struct MeterCase {
    const char* name;
    std::optional<AudioMixPlan> plan;
    std::map<AudioTrack, AudioWaveform> waveforms;
    double time;
    std::optional<Expected> microphone;
    std::optional<Expected> systemAudio;
    Expected master;
};

// Levels are compared within 0.01 dB and flags exactly, and each failure is tagged with the
// reading's name.
void expectLevel(const AudioMeterLevel& actual, const Expected& expected, const char* which) {
    EXPECT_NEAR(actual.rmsDB, expected.rmsDB, 0.01) << which;
    EXPECT_NEAR(actual.peakDB, expected.peakDB, 0.01) << which;
    EXPECT_EQ(actual.muted, expected.muted) << which;
    EXPECT_EQ(actual.clipping, expected.clipping) << which;
}

class MeterLevels : public ::testing::TestWithParam<MeterCase> {};

// A track with no plan entry still gets a reading. It is silent and not muted, yet it flags
// clipping from its own 0.99 peak.
TEST_P(MeterLevels, ReadsTheBucketThroughThePlan) {
    const MeterCase& c = GetParam();
    const AudioMeterReadings readings = meterLevels(c.plan, kBoth, c.waveforms, c.time);
    // Presence is asserted before values, so a case never compares against a reading that is not
    // there.
    ASSERT_EQ(readings.microphone.has_value(), c.microphone.has_value());
    ASSERT_EQ(readings.systemAudio.has_value(), c.systemAudio.has_value());
    if (c.microphone)
        expectLevel(*readings.microphone, *c.microphone, "microphone");
    if (c.systemAudio)
        expectLevel(*readings.systemAudio, *c.systemAudio, "system audio");
    expectLevel(readings.master, c.master, "master");
}

// -72 dB is the floor that silent readings report for both rms and peak.
const Expected kSilent{-72, -72, false, false};
const double kHalfDB = 20 * std::log10(0.5);  // −6.02
// 20·log10(0.1), the RMS of the steady test waveforms.
const double kTenthDB = -20;

INSTANTIATE_TEST_SUITE_P(
    Cases, MeterLevels,
    ::testing::Values(
        MeterCase{"noPlan", std::nullopt, {{mic, steady(0.5f, 0.1f)}}, 0.5, std::nullopt, std::nullopt, kSilent},
        MeterCase{"unityGain",
                  planOf({entry(mic, 0)}),
                  {{mic, steady(0.5f, 0.1f)}},
                  0.5,
                  Expected{kTenthDB, kHalfDB, false, false},
                  std::nullopt,
                  Expected{kTenthDB, kHalfDB, false, false}},
        MeterCase{"mutedOverAClippedBucket",
                  planOf({entry(mic, 0, true), entry(sys, 0)}),
                  {{mic, steady(1.0f, 0.5f)}, {sys, steady(0.5f, 0.1f)}},
                  0.5,
                  Expected{-72, -72, true, false},
                  Expected{kTenthDB, kHalfDB, false, false},
                  Expected{kTenthDB, kHalfDB, false, false}},
        MeterCase{"insideACutSilentButClipping",
                  planOf({entry(mic, 0), entry(sys, 0)}, 0, 0, cutFrom(0.4, 0.6)),
                  {{mic, steady(0.99f, 0.5f)}, {sys, steady(0.5f, 0.1f)}},
                  0.5,
                  Expected{-72, -72, false, true},
                  Expected{-72, -72, false, false},
                  kSilent},
        MeterCase{"cutEndIsOutside",
                  planOf({entry(sys, 0)}, 0, 0, cutFrom(0.4, 0.6)),
                  {{sys, steady(0.5f, 0.1f)}},
                  0.6,
                  std::nullopt,
                  Expected{kTenthDB, kHalfDB, false, false},
                  Expected{kTenthDB, kHalfDB, false, false}},
        MeterCase{"twoHalvesSumToFullScaleWithoutClipping",
                  planOf({entry(mic, 0), entry(sys, 0)}),
                  {{mic, steady(0.5f, 0.1f)}, {sys, steady(0.5f, 0.1f)}},
                  0.5,
                  Expected{kTenthDB, kHalfDB, false, false},
                  Expected{kTenthDB, kHalfDB, false, false},
                  Expected{20 * std::log10(std::sqrt(0.02)), 0, false, false}},
        MeterCase{"slightlyMoreClipsTheMaster",
                  planOf({entry(mic, 0), entry(sys, 0)}),
                  {{mic, steady(0.5f, 0.1f)}, {sys, steady(0.51f, 0.1f)}},
                  0.5,
                  Expected{kTenthDB, kHalfDB, false, false},
                  Expected{kTenthDB, 20 * std::log10(0.51), false, false},
                  Expected{20 * std::log10(std::sqrt(0.02)), 20 * std::log10(1.01), false, true}},
        MeterCase{"gainSumAtTheFloorAddsNothing",
                  planOf({entry(mic, -60), entry(sys, 0)}, -6, -6),
                  {{mic, steady(0.5f, 0.1f)}, {sys, steady(0.5f, 0.1f)}},
                  0.5,
                  kSilent,
                  Expected{-32, kHalfDB - 12, false, false},
                  Expected{-32, kHalfDB - 12, false, false}},
        MeterCase{"gainAboveTheCeilingReadsAsTwelve",
                  planOf({entry(mic, 20)}),
                  {{mic, steady(0.1f, 0.01f)}},
                  0.5,
                  Expected{-28, -8, false, false},
                  std::nullopt,
                  Expected{-28, -8, false, false}},
        MeterCase{"nanGainCountsAsUnity",
                  planOf({entry(mic, 0)}, kNaN),
                  {{mic, steady(0.5f, 0.1f)}},
                  0.5,
                  Expected{kTenthDB, kHalfDB, false, false},
                  std::nullopt,
                  Expected{kTenthDB, kHalfDB, false, false}},
        MeterCase{"outsideTheWaveformIsSilent",
                  planOf({entry(mic, 0)}),
                  {{mic, steady(1.0f, 0.5f)}},
                  1.0,
                  kSilent,
                  std::nullopt,
                  kSilent},
        MeterCase{"beforeTheWaveformIsSilent",
                  planOf({entry(mic, 0)}),
                  {{mic, steady(1.0f, 0.5f)}},
                  -0.01,
                  kSilent,
                  std::nullopt,
                  kSilent},
        MeterCase{"trackWithoutPlanEntryIsSilentNotMuted",
                  planOf({}),
                  {{sys, steady(0.99f, 0.5f)}},
                  0.5,
                  std::nullopt,
                  Expected{-72, -72, false, true},
                  kSilent}),
    [](const auto& info) { return std::string(info.param.name); });

// Only system audio is offered, so the microphone gets no reading and adds nothing to the master.
// The master stays at the system's -6.02 dB peak instead of summing to 0 dB.
TEST(MeterLevels, OnlyTheAvailableTracksRead) {
    const AudioMixPlan plan = planOf({entry(mic, 0), entry(sys, 0)});
    const std::map<AudioTrack, AudioWaveform> waveforms{{mic, steady(0.5f, 0.1f)}, {sys, steady(0.5f, 0.1f)}};
    const AudioTrack onlySystem[] = {sys};
    const AudioMeterReadings readings = meterLevels(plan, onlySystem, waveforms, 0.5);
    EXPECT_FALSE(readings.microphone);
    ASSERT_TRUE(readings.systemAudio);
    EXPECT_NEAR(readings.master.peakDB, kHalfDB, 0.01);
}

// With startTime 2, time 2.105 is 0.105 s into the waveform and lands in bucket 10, the one raised
// to 0.5. Every other bucket would read -20 dB.
TEST(MeterLevels, WaveformStartTimeShiftsTheBucket) {
    AudioWaveform w = steady(0.1f, 0.01f);
    w.startTime = 2;
    w.peaks[10] = 0.5f;
    const std::map<AudioTrack, AudioWaveform> waveforms{{mic, w}};
    const AudioMeterReadings readings = meterLevels(planOf({entry(mic, 0)}), kBoth, waveforms, 2.105);
    ASSERT_TRUE(readings.microphone);
    EXPECT_NEAR(readings.microphone->peakDB, kHalfDB, 0.01);
}

}  // namespace

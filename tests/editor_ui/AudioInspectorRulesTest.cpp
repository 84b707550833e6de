/*
 * Table-driven tests for the pure rule functions behind the audio inspector: track subtitles and
 * reset, the volume slider mapping, the leveling, clipping, ducking and master notes, fade labels,
 * peak hold and meter bar geometry. Two small builders make an AudioTrackEdit with a chosen
 * keyframe count and an AudioMixPlan with chosen speech regions. Most tests pass inputs straight
 * to free functions and compare exact strings or numbers. The PeakHold test instead drives one
 * object through a sequence of update calls with nanosecond timestamps, so its assertions depend
 * on that order.
 */
#include "editor_ui/AudioInspectorRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rendivo::test {
namespace {

// Builds a track edit with one keyframe per whole second from 0, each at -6 dB, so only the count
// matters to the subtitle and reset rules.
AudioTrackEdit rulesTrackEdit(double gain, bool muted, int keyframes) {
    std::vector<AudioEnvelope::Point> points;
    for (int i = 0; i < keyframes; ++i)
        points.push_back({double(i), -6});
    AudioTrackEdit edit(gain, muted);
    edit.setKeyframes(points);
    return edit;
}

// Wraps sections in an otherwise default plan; the ducking and preview rules tested here read only
// speechRegions.
AudioMixPlan rulesPlanWithSections(std::vector<TimeRange> sections) {
    AudioMixPlan plan;
    plan.speechRegions = std::move(sections);
    return plan;
}

TEST(AudioInspectorRulesTest, TrackSubtitleAndResetFollowWhatDiffersFromTheDefault) {
    struct Case {
        const char* name;
        double gain;
        bool muted;
        int keyframes;
        bool soloed;
        const char* subtitle;
        bool canReset;
    };
    // Each case departs from the default in gain, mute, keyframes or solo. Gain alone enables
    // reset but adds nothing to the subtitle, and even 1e-9 dB counts, so the rule compares
    // against zero exactly with no tolerance. The count is never made singular: one keyframe reads
    // "1 keyframes".
    const Case cases[] = {
        {"Plain", 0, false, 0, false, "", false},
        {"SoloMutedThree", 0, true, 3, true, "solo · muted · 3 keyframes", true},
        {"OneKeyframe", 0, false, 1, false, "1 keyframes", true},
        {"OnlySoloed", 0, false, 0, true, "solo", true},
        {"OnlyGain", 0.5, false, 0, false, "", true},
        {"TinyGainStillResets", 1e-9, false, 0, false, "", true},
        {"MutedOnly", 0, true, 0, false, "muted", true},
    };
    for (const Case& c : cases) {
        const AudioTrackEdit edit = rulesTrackEdit(c.gain, c.muted, c.keyframes);
        EXPECT_EQ(audioTrackSubtitle(edit, c.soloed), QString::fromUtf8(c.subtitle)) << c.name;
        EXPECT_EQ(audioTrackCanReset(edit, c.soloed), c.canReset) << c.name;
    }
}

TEST(AudioInspectorRulesTest, VolumeSliderFloorStandsForSilence) {
    struct Case {
        double stored;
        double position;
        const char* text;
    };
    // Stored gains at or below -40 all sit at the slider floor of -40, and the floor shows the
    // silence text instead of a dB figure. Above the floor the position equals the stored gain.
    // Nonzero values show one decimal, and positive ones get a plus sign, e.g. 12 gives "+12.0
    // dB", while exactly 0 gives "0 dB".
    const Case cases[] = {
        {-72, -40, "\u2212\u221E"}, {-50, -40, "\u2212\u221E"}, {-40, -40, "\u2212\u221E"},
        {-39.5, -39.5, "\u221239.5 dB"}, {0, 0, "0 dB"}, {2.5, 2.5, "+2.5 dB"}, {12, 12, "+12.0 dB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volumeSliderPosition(c.stored), c.position) << c.stored;
        EXPECT_EQ(volumeSliderText(volumeSliderPosition(c.stored)), QString::fromUtf8(c.text)) << c.stored;
    }
    // The mapping back is not symmetric: the floor position -40 stores -72. So a stored -50 shows
    // at the floor, but dragging to the floor writes -72.
    EXPECT_EQ(volumeGainFromSlider(-40), -72) << "the bottom stores silence";
    EXPECT_EQ(volumeGainFromSlider(-39.5), -39.5);
    EXPECT_EQ(volumeGainFromSlider(6), 6);
}

TEST(AudioInspectorRulesTest, LevelingNoteKeepsTheMeasurementUntilItIsReset) {
    const QString explanation = QStringLiteral(
        "Brings your narration to a consistent spoken level with one gain change — no compression, nothing "
        "rewritten.");
    VoiceLevelingSettings leveling;
    // Default settings carry no measurement, so the note is the generic explanation.
    EXPECT_EQ(voiceLevelingNote(leveling), explanation);
    leveling.enabled = true;
    leveling.gainDB = 5;
    leveling.measuredSpeechDB = -23.4;
    const QString measured =
        QStringLiteral("Speech measured at -23.4 dBFS → +5.0 dB applied, peaks kept under \u22121 dB.");
    EXPECT_EQ(voiceLevelingNote(leveling), measured);
    leveling.enabled = false;
    // Turning leveling off keeps the measured text; only clearing measuredSpeechDB changes it.
    EXPECT_EQ(voiceLevelingNote(leveling), measured) << "switched off after a measurement";
    // With leveling on but no measurement stored, the note still uses the measured wording and
    // prints the missing value as 0.0 dBFS.
    leveling.measuredSpeechDB.reset();
    leveling.enabled = true;
    EXPECT_EQ(voiceLevelingNote(leveling),
              QStringLiteral("Speech measured at 0.0 dBFS → +5.0 dB applied, peaks kept under \u22121 dB."));
}

TEST(AudioInspectorRulesTest, ClippingNoteJumpsHalfASecondEarlyButNotBeforeZero) {
    // A microphone clip from 65.4 to 66.0 s. The summary shows whole seconds (1:05), the help text
    // keeps tenths, and the seek lands 0.5 s early at 64.9.
    const AudioIssue late{AudioTrack::microphone, 65.4, 66.0};
    EXPECT_EQ(late.summary(), QStringLiteral("Mic clipped around 1:05"));
    EXPECT_EQ(clippingNoteHelp(late),
              QStringLiteral("The recorded microphone is clipped here (1:05.4 – 1:06.0). Click to jump there."));
    EXPECT_DOUBLE_EQ(clippingNoteSeekTime(late), 64.9);
    // A clip at 0.3 s would seek to -0.2, so the seek time is held at 0.
    EXPECT_EQ(clippingNoteSeekTime(AudioIssue{AudioTrack::microphone, 0.3, 1.0}), 0);
}

TEST(AudioInspectorRulesTest, DuckingNoteFollowsTheSwitchThePlanAndTheMicrophone) {
    const QString explanation = QStringLiteral(
        "Automatically lowers music or app sound whenever you speak. Nothing is applied until you turn it on.");
    const QString noSpeech = QStringLiteral("No speech found on the microphone yet.");
    const std::optional<AudioMixPlan> three = rulesPlanWithSections({{1, 2}, {3, 4}, {5, 6}});
    const std::optional<AudioMixPlan> none = rulesPlanWithSections({});
    // While ducking is off, analysing shows the waiting text; otherwise the generic explanation
    // shows whatever the plan holds.
    EXPECT_EQ(duckingNote(false, three, true), QStringLiteral("Analyzing the microphone…"));
    EXPECT_EQ(duckingNote(false, three, false), explanation);
    EXPECT_EQ(duckingNote(true, three, false),
              QStringLiteral("3 spoken sections found. The duck leads each one slightly and recovers smoothly after."));
    // The count is never made singular here either.
    EXPECT_EQ(duckingNote(true, rulesPlanWithSections({{1, 2}}), false),
              QStringLiteral("1 spoken sections found. The duck leads each one slightly and recovers smoothly after."));
    // While ducking is on, an empty plan and a missing plan both give the no-speech text, and the
    // analysing flag is ignored.
    EXPECT_EQ(duckingNote(true, none, false), noSpeech);
    EXPECT_EQ(duckingNote(true, std::nullopt, true), noSpeech) << "on: the switch decides, not the loading";
}

TEST(AudioInspectorRulesTest, DuckPreviewTakesTheNextSectionAndWraps) {
    // Sections 1–2, 4–14 and 20–21. A section is still chosen while enough of it remains ahead:
    // 0.3 s is enough, 0.15 s is not. A long section is cut to six seconds, so 4–14 previews as
    // 4–10. Past the last usable section the choice wraps to the first.
    const std::optional<AudioMixPlan> plan = rulesPlanWithSections({{1, 2}, {4, 14}, {20, 21}});
    struct Case {
        const char* name;
        double playhead;
        TimeRange expected;
    };
    const Case cases[] = {
        {"BeforeAll", 0, {1, 2}},
        {"InsideFirstLongEnough", 1.7, {1, 2}},
        {"FirstEndsWithinLead", 1.85, {4, 10}},
        {"LongSectionCappedAtSixSeconds", 3, {4, 10}},
        {"AfterTheLastWraps", 30, {1, 2}},
        {"LastEndsWithinLeadWraps", 20.9, {1, 2}},
    };
    for (const Case& c : cases) {
        const std::optional<TimeRange> range = duckPreviewRange(plan, c.playhead);
        ASSERT_TRUE(range) << c.name;
        EXPECT_EQ(*range, c.expected) << c.name;
    }
    // A missing plan and a plan with no sections both give no range.
    EXPECT_FALSE(duckPreviewRange(std::nullopt, 0));
    EXPECT_FALSE(duckPreviewRange(rulesPlanWithSections({}), 0));
}

TEST(AudioInspectorRulesTest, FadeLabelsAndTheShortestCustomFade) {
    struct Case {
        double seconds;
        const char* label;
    };
    // Lengths print with up to two decimals and no trailing zeros, e.g. 1.0 gives "1 s" and 1.25
    // gives "1.25 s".
    for (const Case& c : {Case{0.25, "0.25 s"}, Case{0.5, "0.5 s"}, Case{1, "1 s"}, Case{2, "2 s"}, Case{1.5, "1.5 s"},
                          Case{1.25, "1.25 s"}, Case{0, "0 s"}})
        EXPECT_EQ(fadeLengthLabel(c.seconds), QString::fromUtf8(c.label)) << c.seconds;
    EXPECT_EQ(customFadeLabel(2), QStringLiteral("Custom (2 s)"));
    EXPECT_EQ(customFadeLabel(1.25), QStringLiteral("Custom (1.25 s)"));
    // Zero, negative values and NaN all become the 0.05 s minimum, while valid lengths such as
    // 1.25 pass through unchanged.
    EXPECT_EQ(appliedCustomFade(0), 0.05);
    EXPECT_EQ(appliedCustomFade(-3), 0.05);
    EXPECT_EQ(appliedCustomFade(std::numeric_limits<double>::quiet_NaN()), 0.05);
    EXPECT_EQ(appliedCustomFade(1.25), 1.25);
}

TEST(AudioInspectorRulesTest, RangeTexts) {
    // The subtitle uses minutes:seconds with tenths. The note states the length, 13.2 − 10.0 = 3.2
    // s.
    const TimeRange range{10.0, 13.2};
    EXPECT_EQ(selectedRangeSubtitle(range), QStringLiteral("0:10.0 – 0:13.2"));
    EXPECT_EQ(selectedRangeNote(range),
              QStringLiteral("Adjust the selected 3.2 s. Rendivo creates the boundary keyframes for you."));
}

TEST(AudioInspectorRulesTest, MasterStatusPrefersTheTrimThenTheMissingPeak) {
    // Without a plan there is no status at all.
    EXPECT_FALSE(masterStatus(std::nullopt));
    AudioMixPlan plan;
    // A negative safety trim wins over the predicted peak and sets warning.
    plan.safetyTrimDB = -2.3;
    plan.predictedPeakDB = 1.3;
    std::optional<MasterStatus> status = masterStatus(plan);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->warning);
    EXPECT_EQ(status->text, QStringLiteral("Safety ceiling \u22121 dB FS: the mix is trimmed \u22122.3 dB so the "
                                           "combined tracks cannot clip."));
    // With no trim and no predicted peak, a neutral explanation without warning; with a peak and
    // no trim, the peak text.
    plan.safetyTrimDB = 0;
    plan.predictedPeakDB.reset();
    status = masterStatus(plan);
    EXPECT_FALSE(status->warning);
    EXPECT_EQ(status->text, QStringLiteral("Applied after track volume, automation, leveling and ducking; a \u22121 dB "
                                           "FS ceiling protects the export."));
    plan.predictedPeakDB = -3.2;
    EXPECT_EQ(masterStatus(plan)->text,
              QStringLiteral("Loudest predicted peak -3.2 dBFS · ceiling \u22121 dB FS, no trim needed."));
}

// Builds readings that vary only in the second field, the peak that PeakHold and the meters read.
// The first field is fixed at -72 and both flags are false. A missing mic or system value leaves
// that track without a reading; master always gets one.
AudioMeterReadings rulesReadings(std::optional<double> mic, std::optional<double> system, double master) {
    AudioMeterReadings r;
    if (mic)
        r.microphone = AudioMeterLevel{-72, *mic, false, false};
    if (system)
        r.systemAudio = AudioMeterLevel{-72, *system, false, false};
    r.master = AudioMeterLevel{-72, master, false, false};
    return r;
}

TEST(AudioInspectorRulesTest, PeakHoldKeepsAHighPeakForItsTimeThenDropsToTheCurrent) {
    // Timestamps are nanoseconds, so one millisecond is a million.
    constexpr std::int64_t ms = 1'000'000;
    PeakHold hold;
    EXPECT_FALSE(hold.held(MeterRow::master));
    hold.update(rulesReadings(-20, std::nullopt, -18), 0);
    EXPECT_EQ(hold.held(MeterRow::microphone), -20);
    EXPECT_FALSE(hold.held(MeterRow::systemAudio)) << "a track without a reading is skipped";
    // 1199 ms is still inside the 1.2 s hold, so the earlier -20 outlasts a quieter -30.
    hold.update(rulesReadings(-30, std::nullopt, -25), 1199 * ms);
    EXPECT_EQ(hold.held(MeterRow::microphone), -20) << "within 1.2 s";
    EXPECT_EQ(hold.held(MeterRow::master), -18);
    // A higher peak is taken at once and restarts the hold from this timestamp.
    hold.update(rulesReadings(-10, std::nullopt, -25), 1199 * ms);
    EXPECT_EQ(hold.held(MeterRow::microphone), -10) << "a higher peak replaces it";
    // A full kHoldNs after that higher peak, the hold expires and jumps to the current reading
    // with no gradual decay.
    hold.update(rulesReadings(-30, std::nullopt, -25), 1199 * ms + PeakHold::kHoldNs);
    EXPECT_EQ(hold.held(MeterRow::microphone), -30) << "after 1.2 s it drops straight to the current peak";
    EXPECT_EQ(hold.held(MeterRow::master), -25);
}

TEST(AudioInspectorRulesTest, MeterBarPlacesTheTickAndColoursIt) {
    struct Case {
        const char* name;
        AudioMeterLevel reading;
        std::optional<double> held;
        double rmsWidth;
        std::optional<double> tickX;
        bool red;
    };
    // The bars are 100 px wide over a 60 dB scale that ends at 0 dB: x = 100 × (level + 60) / 60,
    // so -30 gives 50 and -20 gives about 66.7, and -72 falls below the scale at 0. The tick uses
    // the held value when present, else the current peak. It turns red at -1 dB and above, and is
    // pulled back to 100 − kMeterTickWidth so it stays inside the bar. A muted reading has zero
    // width and no tick, even with a red-level hold.
    const Case cases[] = {
        {"Silent", {-72, -72, false, false}, std::nullopt, 0, 0, false},
        {"HalfScale", {-30, -20, false, false}, std::nullopt, 50, 100.0 * 40 / 60, false},
        {"HeldAboveCurrent", {-30, -30, false, false}, -20, 50, 100.0 * 40 / 60, false},
        {"HeldRedAtMinusOne", {-30, -30, false, false}, -1, 50, 100.0 * 59 / 60, true},
        {"HeldNearFullRedStaysInside", {-30, -40, false, false}, -0.5, 50, 100 - kMeterTickWidth, true},
        {"HeldRedBelowTheEnd", {-30, -40, false, false}, -0.9, 50, 100.0 * 59.1 / 60, true},
        {"FullStaysInside", {0, 3, false, true}, std::nullopt, 100, 100 - kMeterTickWidth, true},
        {"Muted", {-30, -20, true, false}, -0.5, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const MeterBarGeometry bar = meterBarGeometry(c.reading, c.held, 100);
        EXPECT_NEAR(bar.rmsWidth, c.rmsWidth, 1e-9) << c.name;
        ASSERT_EQ(bar.tickX.has_value(), c.tickX.has_value()) << c.name;
        if (c.tickX) {
            EXPECT_NEAR(*bar.tickX, *c.tickX, 1e-9) << c.name;
        }
        EXPECT_EQ(bar.tickRed, c.red) << c.name;
    }
    // The value text rounds the peak to whole dB (-6.4 gives -6 dB), shows the silence text at
    // -72, and shows "muted" for a muted reading.
    EXPECT_EQ(meterValueText({-72, -72, false, false}), QStringLiteral("\u2212\u221E"));
    EXPECT_EQ(meterValueText({-30, -6.4, false, false}), QStringLiteral("\u22126 dB"));
    EXPECT_EQ(meterValueText({-30, -6.4, true, false}), QStringLiteral("muted"));
}

}  // namespace
}  // namespace rendivo::test

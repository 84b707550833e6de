/*
 * Checks how AudioMixPlan turns per-track waveforms, the cut timeline and the edit's audio
 * settings into gain curves, a predicted peak and a safety trim, and how makeAudioMix turns a plan
 * into per-track volume ramps for the platform's AudioMix. Most tests build inputs in memory: flat
 * waveforms of one level, with a span raised by setLevel, on a 5 s uncut timeline. They then
 * compare plan fields or sample curves with gainAt and volume. The last test writes a real project
 * folder and checks that the blocking and awaited builds load both waveforms and agree with
 * compute.
 */
#include "render/AudioMixPlan.h"

#include "platform/FfmpegAudioFileReader.h"

#include "projectfixture/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <cmath>

using namespace rendivo;

namespace {

constexpr double kDuration = 5;

// A waveform of 10 ms buckets over `seconds`, every peak and RMS at `level`.
AudioWaveform flatWaveform(float level, double seconds = kDuration, double startTime = 0) {
    // The bucket count comes from the waveform's own bucketDuration: 5 s of 0.01 s buckets gives
    // llround(500) = 500 entries.
    AudioWaveform waveform;
    waveform.startTime = startTime;
    const auto count = static_cast<std::size_t>(std::llround(seconds / waveform.bucketDuration));
    waveform.peaks.assign(count, level);
    waveform.rms.assign(count, level);
    return waveform;
}

void setLevel(AudioWaveform& waveform, double from, double to, float level) {
    // Indices assume 0.01 s buckets: from 2.0 to 2.1 sets buckets 200 to 209. Both bounds are
    // rounded, so a span shorter than half a bucket sets nothing.
    for (auto i = static_cast<std::size_t>(std::llround(from / 0.01)); i < static_cast<std::size_t>(std::llround(to / 0.01));
         ++i) {
        waveform.peaks[i] = level;
        waveform.rms[i] = level;
    }
}

AudioGainKeyframe keyframe(double time, double gainDB) {
    AudioGainKeyframe k;
    k.time = time;
    k.gainDB = gainDB;
    return k;
}

// Both tracks are available, with flat waveforms at the given peaks, on a timeline with no cuts.
AudioMixInputs bothTracks(float microphonePeak, float systemPeak) {
    AudioMixInputs inputs;
    inputs.timeline = CutTimeline({}, kDuration);
    inputs.available = {AudioTrack::microphone, AudioTrack::systemAudio};
    inputs.waveforms[AudioTrack::microphone] = flatWaveform(microphonePeak);
    inputs.waveforms[AudioTrack::systemAudio] = flatWaveform(systemPeak);
    return inputs;
}

TimelineCut timelineCut(double start, double end) {
    TimelineCut c;
    c.start = start;
    c.end = end;
    return c;
}

// The output gain everywhere equals `gainDB` (a single level, however the
// curve is stored).
void expectFlatOutput(const AudioMixPlan::Track& track, double gainDB) {
    // 4.99 stays inside the 5 s timeline, so the last sample still falls on the curve.
    for (double t : {0.0, 1.0, 2.5, 4.99})
        EXPECT_NEAR(track.outputEnvelope.gainAt(t), gainDB, 1e-9) << t;
}

// A composition with the given audio track ids (and one video track).
BuiltComposition builtWith(std::vector<std::int32_t> audioIDs, double duration = kDuration) {
    // Track ids are chosen by the caller; only the video track uses a fixed id, so a test can pass
    // ids that do not match the microphone or system-audio ids and see how unknown tracks are
    // mixed.
    auto composition = std::make_shared<Composition>();
    composition->addTrack(Composition::MediaKind::video, BuiltComposition::kScreenTrackID);
    for (std::int32_t id : audioIDs)
        composition->addTrack(Composition::MediaKind::audio, id);
    BuiltComposition built;
    built.composition = composition;
    built.microphoneTrackID = BuiltComposition::kMicrophoneTrackID;
    built.systemAudioTrackID = BuiltComposition::kSystemAudioTrackID;
    built.duration = duration;
    built.timeline = CutTimeline({}, duration);
    return built;
}

}  // namespace

TEST(AudioMixPlan, DefaultsWithQuietAudioLeaveTheCurvesEmpty) {
    const AudioMixPlan plan = AudioMixPlan::compute(bothTracks(0.01f, 0.01f));
    ASSERT_EQ(plan.tracks.size(), 2u);
    for (const auto& [track, entry] : plan.tracks) {
        EXPECT_TRUE(entry.sourceEnvelope.isEmpty());
        EXPECT_TRUE(entry.outputEnvelope.isEmpty());
        EXPECT_FALSE(entry.muted);
    }
    EXPECT_EQ(plan.safetyTrimDB, 0);
    ASSERT_TRUE(plan.predictedPeakDB);
    // The two 0.01 peaks add to 0.02, so the prediction is 20·log10(0.02), about −34 dB. That is
    // under the ceiling, so no trim is needed.
    EXPECT_NEAR(*plan.predictedPeakDB, 20 * std::log10(0.02), 1e-6);
    EXPECT_TRUE(plan.duckingEnvelope.isEmpty());
    EXPECT_TRUE(plan.speechRegions.empty());

    const auto mix = AudioMixPlan::makeAudioMix(plan, builtWith({3, 4}));
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->inputParameters.size(), 2u);
    for (const auto& input : mix->inputParameters) {
        ASSERT_EQ(input.settings.size(), 1u);
        // Flat curves give one setting per input that holds unity gain from 0 to 5 s at a
        // timescale of 48000.
        EXPECT_EQ(input.settings[0],
                  (AudioMix::VolumeSetting{{0, 48000}, {5 * 48000, 48000}, 1.0f, 1.0f}));
    }
}

TEST(AudioMixPlan, TheSafetyTrimKeepsThePredictedPeakAtTheCeiling) {
    struct Case {
        const char* name;
        float microphonePeak;
        float systemPeak;
        double masterGainDB;
        double predictedDB;
        double trimDB;
    };
    // Worked numbers: a full-scale microphone predicts 0 dB and is trimmed to −1 dB. Two tracks at
    // 0.6 add to 1.2, about +1.58 dB, so the trim is about −2.58 dB. Two tracks at 10^(−10/20)/2
    // add to −10 dB, and +6 dB master gain gives −4 dB, so there is no trim. Silence is expected
    // to predict −72 dB.
    const Case cases[] = {
        {"fullScaleMicrophoneSilentSystem", 1.0f, 0.0f, 0, 0, -1},
        {"twoTracksAtPointSixTogether", 0.6f, 0.6f, 0, 20 * std::log10(1.2), -1 - 20 * std::log10(1.2)},
        {"masterGainOverAQuietSum", static_cast<float>(std::pow(10.0, -10.0 / 20) / 2),
         static_cast<float>(std::pow(10.0, -10.0 / 20) / 2), 6, -4, 0},
        {"silentTracks", 0.0f, 0.0f, 0, -72, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMixInputs inputs = bothTracks(c.microphonePeak, c.systemPeak);
        inputs.settings.masterGainDB = c.masterGainDB;
        const AudioMixPlan plan = AudioMixPlan::compute(inputs);
        ASSERT_TRUE(plan.predictedPeakDB);
        EXPECT_NEAR(*plan.predictedPeakDB, c.predictedDB, 1e-4);
        EXPECT_NEAR(plan.safetyTrimDB, c.trimDB, 1e-4);
        // Every track moves by master gain and trim, the silent one too.
        for (const auto& [track, entry] : plan.tracks) {
            EXPECT_TRUE(entry.sourceEnvelope.isEmpty());
            // Master gain and trim are added to the output curve only; the source curve stays
            // empty.
            expectFlatOutput(entry, c.masterGainDB + plan.safetyTrimDB);
        }
    }
}

TEST(AudioMixPlan, APeakInsideACutDoesNotCount) {
    AudioMixInputs inputs = bothTracks(0.01f, 0.0f);
    // Buckets 200 to 209 are raised to full scale; the first cut, 1.9 to 2.2 s, covers them all.
    setLevel(inputs.waveforms[AudioTrack::microphone], 2.0, 2.1, 1.0f);
    inputs.timeline = CutTimeline({timelineCut(1.9, 2.2)}, kDuration);
    const AudioMixPlan plan = AudioMixPlan::compute(inputs);
    // With the full-scale span cut away, only the 0.01 floor remains, which is −40 dB.
    EXPECT_NEAR(*plan.predictedPeakDB, -40, 1e-6);
    EXPECT_EQ(plan.safetyTrimDB, 0);

    // This shorter cut ends at 2.05 s, so buckets 205 to 209 still play at full scale and the
    // prediction goes up to 0 dB.
    inputs.timeline = CutTimeline({timelineCut(1.9, 2.05)}, kDuration);
    EXPECT_NEAR(*AudioMixPlan::compute(inputs).predictedPeakDB, 0, 1e-6);
}

TEST(AudioMixPlan, SoloMutesTheOtherTrackAndLeavesItOutOfThePrediction) {
    AudioMixInputs inputs = bothTracks(1.0f, 0.1f);
    inputs.solo = AudioTrack::systemAudio;
    const AudioMixPlan plan = AudioMixPlan::compute(inputs);
    EXPECT_TRUE(plan.tracks.at(AudioTrack::microphone).muted);
    EXPECT_FALSE(plan.tracks.at(AudioTrack::systemAudio).muted);
    // Only the soloed system audio counts toward the peak: its level of 0.1 gives −20 dB, so the
    // muted 1.0 microphone adds nothing.
    EXPECT_NEAR(*plan.predictedPeakDB, -20, 1e-6);
    EXPECT_EQ(plan.safetyTrimDB, 0);

    const auto mix = AudioMixPlan::makeAudioMix(plan, builtWith({3, 4}));
    ASSERT_TRUE(mix);
    // A muted track becomes a single zero-length setting at volume 0 at time 0, and that volume
    // holds for the rest of the mix.
    EXPECT_EQ(mix->inputParameters[0].settings,
              (std::vector<AudioMix::VolumeSetting>{{{0, 48000}, {0, 48000}, 0.0f, 0.0f}}));
    EXPECT_EQ(mix->volume(3, MediaTime{48000, 48000}), 0.0f);
    EXPECT_EQ(mix->volume(4, MediaTime{48000, 48000}), 1.0f);

    // Muted and without a waveform: nothing is audible, nothing predicted.
    inputs.waveforms.erase(AudioTrack::systemAudio);
    const AudioMixPlan silent = AudioMixPlan::compute(inputs);
    // With the microphone muted and the soloed track lacking a waveform, the prediction is empty
    // rather than a dB value.
    EXPECT_FALSE(silent.predictedPeakDB);
    EXPECT_EQ(silent.safetyTrimDB, 0);
}

TEST(AudioMixPlan, DucksTheSystemAudioUnderTheVoiceAtTheWaveformsMediaTime) {
    AudioMixInputs inputs = bothTracks(0.001f, 0.01f);
    auto& microphone = inputs.waveforms[AudioTrack::microphone];
    // The microphone at 0.5 stands out from its 0.001 floor as speech. The system audio stays at
    // 0.01.
    setLevel(microphone, 1.0, 2.0, 0.5f);  // speech from bucket 100 to 200
    inputs.settings.ducking.enabled = true;

    const AudioMixPlan plan = AudioMixPlan::compute(inputs);
    ASSERT_EQ(plan.speechRegions.size(), 1u);
    // The tolerance of 0.011 allows about one 0.01 s bucket of slack at each edge of the region.
    EXPECT_NEAR(plan.speechRegions[0].lower, 1.0, 0.011);
    EXPECT_NEAR(plan.speechRegions[0].upper, 2.0, 0.011);
    EXPECT_FALSE(plan.duckingEnvelope.isEmpty());
    // With ducking enabled, the expected duck depth at 1.5 s is −12 dB. Only the system audio's
    // source curve carries it; the microphone stays at 0 dB.
    EXPECT_NEAR(plan.duckingEnvelope.gainAt(1.5), -12, 1e-9);
    EXPECT_NEAR(plan.tracks.at(AudioTrack::systemAudio).sourceEnvelope.gainAt(1.5), -12, 1e-9);
    EXPECT_NEAR(plan.tracks.at(AudioTrack::microphone).sourceEnvelope.gainAt(1.5), 0, 1e-9);

    // A microphone file that starts at 0.5 s ducks under its words, 0.5 s later.
    microphone.startTime = 0.5;
    const AudioMixPlan later = AudioMixPlan::compute(inputs);
    ASSERT_EQ(later.speechRegions.size(), 1u);
    // Speech regions are placed in timeline time, so they are shifted by the waveform's startTime:
    // the speech now spans about 1.5 to 2.5 s.
    EXPECT_DOUBLE_EQ(later.speechRegions[0].lower, plan.speechRegions[0].lower + 0.5);
    EXPECT_DOUBLE_EQ(later.speechRegions[0].upper, plan.speechRegions[0].upper + 0.5);
    // At 2.4 s the later speech is ducked; at 1.1 s it has not started yet.
    EXPECT_NEAR(later.duckingEnvelope.gainAt(2.4), -12, 1e-9);
    EXPECT_NEAR(later.duckingEnvelope.gainAt(1.1), 0, 1e-9);

    // An amount of 0 dB still finds the speech but does not duck.
    inputs.settings.ducking.amountDB = 0;
    const AudioMixPlan noDuck = AudioMixPlan::compute(inputs);
    EXPECT_EQ(noDuck.speechRegions.size(), 1u);
    // Speech detection runs apart from the duck depth: regions are still found, but a 0 dB amount
    // leaves the ducking curve empty.
    EXPECT_TRUE(noDuck.duckingEnvelope.isEmpty());
}

TEST(AudioMixPlan, NoDuckWithoutSystemAudioOrMicrophoneWaveform) {
    AudioMixInputs inputs = bothTracks(0.001f, 0.01f);
    setLevel(inputs.waveforms[AudioTrack::microphone], 1.0, 2.0, 0.5f);
    inputs.settings.ducking.enabled = true;

    // Ducking needs both an available system-audio track to lower and a microphone waveform to
    // find speech in; taking away either one turns it off.
    AudioMixInputs withoutSystem = inputs;
    withoutSystem.available.erase(AudioTrack::systemAudio);
    AudioMixInputs withoutWaveform = inputs;
    withoutWaveform.waveforms.erase(AudioTrack::microphone);
    for (const AudioMixInputs& each : {withoutSystem, withoutWaveform}) {
        const AudioMixPlan plan = AudioMixPlan::compute(each);
        EXPECT_TRUE(plan.duckingEnvelope.isEmpty());
        EXPECT_TRUE(plan.speechRegions.empty());
    }
    // A track that is not available gets no entry in the plan at all, rather than a muted one.
    EXPECT_EQ(AudioMixPlan::compute(withoutSystem).tracks.count(AudioTrack::systemAudio), 0u);
}

TEST(AudioMixPlan, OutputGainsAddMasterGainBeyondTheTrackCeiling) {
    AudioMixInputs inputs = bothTracks(0.0f, 0.0f);
    inputs.settings.microphone.keyframes = {keyframe(1.0, 12)};
    inputs.settings.masterGainDB = 12;
    const AudioMixPlan plan = AudioMixPlan::compute(inputs);
    EXPECT_EQ(plan.safetyTrimDB, 0);
    const auto& microphone = plan.tracks.at(AudioTrack::microphone);
    // Both tracks are silent, so no trim is needed. The source curve holds the 12 dB keyframe, and
    // the output adds the 12 dB master gain to reach 24 dB.
    EXPECT_NEAR(microphone.sourceEnvelope.gainAt(2.0), 12, 1e-9);
    EXPECT_NEAR(microphone.outputEnvelope.gainAt(2.0), 24, 1e-9);
}

TEST(AudioMixPlan, VoiceLevelingAddsItsGainToTheMicrophone) {
    AudioMixInputs inputs = bothTracks(0.0f, 0.0f);
    inputs.settings.microphone.gainDB = -3;
    inputs.settings.voiceLeveling.gainDB = 4;
    // The voice-leveling gain is ignored while leveling is disabled. Once enabled it is added: −3
    // + 4 = 1 dB.
    EXPECT_NEAR(AudioMixPlan::compute(inputs).tracks.at(AudioTrack::microphone).sourceEnvelope.gainAt(1), -3, 1e-9);
    inputs.settings.voiceLeveling.enabled = true;
    EXPECT_NEAR(AudioMixPlan::compute(inputs).tracks.at(AudioTrack::microphone).sourceEnvelope.gainAt(1), 1, 1e-9);
}

TEST(AudioMixPlan, EqualInputsGiveEqualPlansAndAMovedKeyframeDoesNot) {
    AudioMixInputs inputs = bothTracks(0.3f, 0.2f);
    inputs.settings.systemAudio.keyframes = {keyframe(1.0, -6), keyframe(2.0, 0)};
    inputs.settings.ducking.enabled = true;
    const AudioMixPlan plan = AudioMixPlan::compute(inputs);
    EXPECT_EQ(AudioMixPlan::compute(inputs), plan);
    inputs.settings.systemAudio.keyframes[0].time += 0.001;
    // Plan equality is sensitive enough that moving a keyframe by 1 ms makes the plans unequal.
    EXPECT_NE(AudioMixPlan::compute(inputs), plan);
}

// --- The platform mix ---

TEST(AudioMix, VolumeIsOneBeforeTheFirstSettingLinearInARampAndHoldsAfter) {
    AudioMix mix;
    // One setting on track 7 ramps from 0.5 at 1 s to 1.0 at 2 s; its times are counted at a
    // timescale of 48000.
    mix.inputParameters.push_back({7, {{{48000, 48000}, {96000, 48000}, 0.5f, 1.0f}}});
    EXPECT_EQ(mix.volume(7, {0, 48000}), 1.0f);
    EXPECT_EQ(mix.volume(7, {48000, 48000}), 0.5f);
    // 72000/48000 = 1.5 s, halfway along the ramp, so the volume is halfway between 0.5 and 1.0.
    EXPECT_FLOAT_EQ(mix.volume(7, {72000, 48000}), 0.75f);
    // At 10 s, after the last setting, its end volume holds. Track 8 has no settings and plays at
    // 1.
    EXPECT_EQ(mix.volume(7, {480000, 48000}), 1.0f);
    EXPECT_EQ(mix.volume(8, {72000, 48000}), 1.0f);
}

TEST(AudioMixPlan, MakeAudioMixNeedsAnAudioTrackAndPlaysUnknownOnesAtUnity) {
    const AudioMixPlan plan = AudioMixPlan::compute(bothTracks(0.1f, 0.1f));
    // A composition with no audio track, and an empty BuiltComposition, both give no mix.
    EXPECT_FALSE(AudioMixPlan::makeAudioMix(plan, builtWith({})));
    EXPECT_FALSE(AudioMixPlan::makeAudioMix(plan, BuiltComposition{}));

    AudioMixPlan loud = plan;
    loud.tracks.at(AudioTrack::microphone).outputEnvelope = AudioEnvelope::normalized({{0, -6}});
    const auto mix = AudioMixPlan::makeAudioMix(loud, builtWith({3, 9}));
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->inputParameters.size(), 2u);
    // Track 9 matches neither the microphone id nor the system-audio id, so it plays at unity with
    // a zero-length setting.
    EXPECT_EQ(mix->inputParameters[1].trackID, 9);
    EXPECT_EQ(mix->inputParameters[1].settings,
              (std::vector<AudioMix::VolumeSetting>{{{0, 48000}, {0, 48000}, 1.0f, 1.0f}}));
    // The −6 dB output curve becomes a linear volume of 10^(−6/20), about 0.501.
    EXPECT_NEAR(mix->volume(3, MediaTime{48000, 48000}), std::pow(10.0, -6.0 / 20), 1e-6);
}

TEST(AudioMixPlan, RampsStepAtMostTwoDecibelsOnTheMixTimescale) {
    AudioMixInputs inputs = bothTracks(0.0f, 0.0f);
    // The gain falls by 20 dB over one second. In steps of at most 2 dB, that needs at least the
    // 10 settings checked below.
    inputs.settings.microphone.keyframes = {keyframe(0, 0), keyframe(1, -20)};
    const AudioMixPlan plan = AudioMixPlan::compute(inputs);
    const auto mix = AudioMixPlan::makeAudioMix(plan, builtWith({3, 4}, 2.0));
    ASSERT_TRUE(mix);
    const auto& settings = mix->inputParameters[0].settings;
    ASSERT_GE(settings.size(), 10u);
    MediaTime previousEnd{0, 48000};
    // The ramps must tile the timeline without gaps: each starts where the last one ended, lasts
    // at least 480 ticks, and changes by no more than 2 dB.
    for (const AudioMix::VolumeSetting& ramp : settings) {
        EXPECT_EQ(ramp.start.timescale, 48000);
        EXPECT_EQ(ramp.start, previousEnd);
        EXPECT_GE(ramp.end.value - ramp.start.value, 480);  // at least 0.01 s
        EXPECT_LE(std::abs(20 * std::log10(ramp.endVolume / ramp.startVolume)), 2.0 + 1e-4);
        previousEnd = ramp.end;
    }
    // 96000 ticks at 48000 per second is the 2 s duration.
    EXPECT_EQ(previousEnd, (MediaTime{96000, 48000}));
    // At 0.5 s the curve is halfway down, at −10 dB, about 0.316. At 1.875 s it holds at −20 dB,
    // which is 0.1.
    EXPECT_NEAR(mix->volume(3, MediaTime{24000, 48000}), std::pow(10.0, -10.0 / 20), 1e-4);
    EXPECT_NEAR(mix->volume(3, MediaTime{90000, 48000}), 0.1, 1e-6);
}

// --- Built from a project folder ---

TEST(AudioMixPlan, BuildLoadsBothWaveformsInEitherForm) {
    test::TempDir dir;
    test::TakeLayout layout;
    layout.duration = 2;
    layout.microphone = test::ToneLayout{};
    layout.microphone->levelDb = -6;
    layout.systemAudio = test::ToneLayout{};
    // The system tone gets a different level and frequency from the microphone's, so the two
    // waveforms differ. This lets the test catch a build that puts a waveform on the wrong track.
    layout.systemAudio->frequencyHz = 660;
    const RecordingProject project = test::writeProject(dir.path(), layout);
    const ProjectPackage package(dir.path());
    BuiltComposition built = builtWith({3, 4}, 2.0);
    const AudioWaveformLoader loader(std::make_shared<FfmpegAudioFileReader>());

    const AudioMixPlan blocking = AudioMixPlan::buildBlocking(project, package, built, loader);
    // A blocking build leaves a cached waveform file for each track in the project's cache folder.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("cache/waveform-microphone.bin"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("cache/waveform-systemAudio.bin"))));
    // Each waveform goes to its own track.
    AudioMixInputs expected;
    expected.settings = project.edit.audio;
    expected.timeline = built.timeline;
    expected.available = {AudioTrack::microphone, AudioTrack::systemAudio};
    expected.waveforms[AudioTrack::microphone] = *loader.loadBlocking(QStringLiteral("microphone.mov"), dir.path());
    expected.waveforms[AudioTrack::systemAudio] = *loader.loadBlocking(QStringLiteral("systemAudio.mov"), dir.path());
    ASSERT_NE(expected.waveforms[AudioTrack::microphone], expected.waveforms[AudioTrack::systemAudio]);
    EXPECT_EQ(blocking, AudioMixPlan::compute(expected));
    ASSERT_TRUE(blocking.predictedPeakDB);

    // The coroutine build is run to completion with QCoro::waitFor and must give the same plan as
    // the blocking build.
    const AudioMixPlan awaited = QCoro::waitFor(AudioMixPlan::build(project, package, built, loader));
    EXPECT_EQ(awaited, blocking);

    // Without a system-audio track only the microphone is planned.
    built.systemAudioTrackID.reset();
    const AudioMixPlan microphoneOnly = AudioMixPlan::buildBlocking(project, package, built, loader);
    EXPECT_EQ(microphoneOnly.tracks.size(), 1u);
    expected.available.erase(AudioTrack::systemAudio);
    expected.waveforms.erase(AudioTrack::systemAudio);
    EXPECT_EQ(microphoneOnly, AudioMixPlan::compute(expected));
}

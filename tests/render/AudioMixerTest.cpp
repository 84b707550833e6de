/*
 * Checks that the audio mixer sums the audio tracks of a composition into interleaved stereo
 * floats at its fixed sample rate, and that it honours cuts and volume settings. The tests that
 * use the fake reader place scripted files on tracks with `place` and mix them with `mixAll`. They
 * then inspect single frames, whole channels, RMS levels and a tone frequency counted from zero
 * crossings. The file tests use the ffmpeg reader on written WAV files and project fixtures to
 * check resampling, gain keyframes routed through the mix plan, and a file that is corrupted after
 * the composition was built.
 */
#include "render/AudioMixer.h"

#include "platform/FakeAudioFileReader.h"
#include "platform/FfmpegAudioFileReader.h"
#include "projectfixture/ProjectFixture.h"
#include "render/AudioMixPlan.h"
#include "render/CompositionBuilder.h"
#include "support/AudioTestFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rendivo::test {
namespace {

constexpr int kRate = AudioMixer::kSampleRate;
constexpr std::int32_t kMic = BuiltComposition::kMicrophoneTrackID;
constexpr std::int32_t kSystem = BuiltComposition::kSystemAudioTrackID;

// `movie` places times on the composition timescale, while `sample` expresses file ranges at the
// mixer's own rate, so whole seconds land on whole frames.
MediaTime movie(double seconds) { return MediaTime::fromSeconds(seconds, Composition::kTimescale); }
MediaTime sample(double seconds) { return MediaTime::fromSeconds(seconds, kRate); }

// A 48 kHz stereo file of one constant value from `start` to `end` (seconds).
FakeAudioFileReader::Script constant(float value, double start, double end) {
    FakeAudioFileReader::Script script;
    script.channels = 2;
    // Rounds the length to whole frames, so 0.4 s to 2 s gives 1.6 × 48000 = 76800 frames.
    const int frames = static_cast<int>(std::lround((end - start) * kRate));
    // The block's host time is `start` in nanoseconds, so the file's first sample sits at `start`;
    // this is how "late" has nothing before 0.4 s.
    AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, kRate, 2, frames,
                                            static_cast<HostTimeNs>(std::llround(start * 1e9)));
    // Fills frames × 2 floats because the two channels are interleaved.
    std::fill_n(reinterpret_cast<float*>(block.data), frames * 2, value);
    script.blocks.push_back(block);
    return script;
}

// Adds the whole of a scripted file [fileStart, fileEnd) at composition time `at`.
void place(Composition& composition, std::int32_t trackID, const QString& file, double fileStart, double fileEnd,
           double at) {
    // The track is created only once, so placing a second file on the same ID adds to the existing
    // track.
    if (!composition.track(trackID))
        composition.addTrack(Composition::MediaKind::audio, trackID);
    // The probed stream claims 60 s at 48 kHz from 0, which covers every scripted file these tests
    // place (10 s at most).
    ProbedTrack probed;
    probed.streamIndex = 0;
    probed.start = MediaTime{0, kRate};
    probed.duration = sample(60);
    composition.insertSourceRange(trackID, file, probed, sample(fileStart), sample(fileEnd), movie(at));
}

// Left and right of the frame at `seconds`.
std::pair<float, float> frameAt(const std::vector<float>& mixed, double seconds) {
    // Interleaved index of the left sample, for example 0.41 s gives frame 19680, which is index
    // 39360 and has the right sample at 39361.
    const auto i = static_cast<std::size_t>(std::lround(seconds * kRate)) * 2;
    return {mixed[i], mixed[i + 1]};
}

// Collects one channel (0 left, 1 right) over the frames from `from` to `to`, with both ends
// truncated to whole frames.
std::vector<float> channel(const std::vector<float>& mixed, int which, double from, double to) {
    std::vector<float> out;
    for (auto i = static_cast<std::size_t>(from * kRate); i < static_cast<std::size_t>(to * kRate); ++i)
        out.push_back(mixed[i * 2 + static_cast<std::size_t>(which)]);
    return out;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float v : samples)
        sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Estimates frequency from rising zero crossings: it divides the number of whole periods between
// the first and last crossing by their distance in samples, then scales by the rate. A 1000 Hz
// tone crosses every 48 samples. Fewer than two crossings give 0.
double toneFrequency(const std::vector<float>& samples) {
    int crossings = 0;
    double first = -1;
    double last = -1;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Interpolates linearly between the two samples to place the crossing at a fractional
            // index; the denominator is positive because the earlier sample is negative and the
            // later one is not.
            const double at = double(i - 1) + double(-samples[i - 1]) / double(samples[i] - samples[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings > 1 ? kRate * (crossings - 1) / (last - first) : 0;
}

AudioMix::VolumeSetting constantVolume(double at, float volume) {
    // A setting whose start equals its end with the same volume on both sides, which is a
    // zero-length ramp that acts as a step.
    return {sample(at), sample(at), volume, volume};
}

class AudioMixerTest : public ::testing::Test {
protected:
    // Mixes `seconds` of output in consecutive calls of `blockFrames`, with a shorter last call.
    // For example, 2 s at 777 frames is 123 full calls plus one of 429 frames, so block edges fall
    // away from the file boundaries. The mixer gets its own copy of `composition`.
    std::vector<float> mixAll(const std::optional<AudioMix>& mix, double seconds, int blockFrames = 1000) {
        AudioMixer mixer(std::make_shared<const Composition>(composition), mix, fake);
        std::vector<float> all;
        const auto total = static_cast<std::int64_t>(std::lround(seconds * kRate));
        for (std::int64_t at = 0; at < total; at += blockFrames) {
            const std::vector<float> part = mixer.mix(at, static_cast<int>(std::min<std::int64_t>(blockFrames, total - at)));
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    FakeAudioFileReader fake;
    Composition composition;
};

// Three tracks of 0.25 each. Before 0.4 s, "mic" and "system" give 0.5. From 0.4 s to 1 s, "late"
// adds a third 0.25 for 0.75. After 1 s "system" has run out, so the sum drops back to 0.5.
TEST_F(AudioMixerTest, TracksSumWhereEachHasMaterialAndFilesStartWhereTheyStart) {
    fake.setScript("mic", constant(0.25f, 0, 2));
    fake.setScript("system", constant(0.25f, 0, 1));     // ends early
    fake.setScript("late", constant(0.25f, 0.4, 2));     // first sample at 0.4 s
    place(composition, kMic, "mic", 0, 2, 0);
    place(composition, kSystem, "system", 0, 2, 0);
    place(composition, 7, "late", 0, 2, 0);
    const std::vector<float> mixed = mixAll(std::nullopt, 2, 777);
    struct Case {
        double at;
        float expected;
    };
    for (const Case& c : {Case{0.1, 0.5f}, Case{0.39, 0.5f}, Case{0.41, 0.75f}, Case{0.99, 0.75f},
                          Case{1.01, 0.5f}, Case{1.9, 0.5f}}) {
        EXPECT_FLOAT_EQ(frameAt(mixed, c.at).first, c.expected) << c.at;
        EXPECT_FLOAT_EQ(frameAt(mixed, c.at).second, c.expected) << c.at;
    }
}

TEST_F(AudioMixerTest, ACutRemovesTheSameRangeFromEveryTrack) {
    // Each file counts its own time, so what plays after the cut shows where it was read.
    for (const char* name : {"mic", "system"}) {
        FakeAudioFileReader::Script script;
        script.channels = 2;
        // Each sample equals its file time divided by 10, so the value heard reveals which file
        // position was read: 0.5 s reads 0.05 from each file, 0.1 in total.
        AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, kRate, 2, 3 * kRate);
        auto* samples = reinterpret_cast<float*>(block.data);
        for (int i = 0; i < 3 * kRate; ++i)
            samples[2 * i] = samples[2 * i + 1] = float(i) / kRate / 10;
        script.blocks.push_back(block);
        fake.setScript(name, script);
    }
    place(composition, kMic, "mic", 0, 3, 0);
    place(composition, kSystem, "system", 0, 3, 0);
    // Removes the one-second range starting at 1 s from the whole composition, so output at 1.5 s
    // must read 2.5 s of both files, giving 2 × 0.25.
    composition.removeTimeRange(movie(1), movie(1));
    const std::vector<float> mixed = mixAll(std::nullopt, 2);
    EXPECT_NEAR(frameAt(mixed, 0.5).first, 2 * 0.05f, 1e-5);
    EXPECT_NEAR(frameAt(mixed, 1.5).first, 2 * 0.25f, 1e-5) << "1.5 s of output plays 2.5 s of both files";
}

TEST_F(AudioMixerTest, VolumeSettingsScaleTheirTrack) {
    fake.setScript("mic", constant(0.5f, 0, 4));
    place(composition, kMic, "mic", 0, 4, 0);
    struct Case {
        const char* name;
        std::vector<AudioMix::VolumeSetting> settings;
        std::vector<std::pair<double, float>> expected;  // time, value
    };
    // Worked values for a constant 0.5 input. The ramp is 1.0 before 1 s, 0.75 at 1.5 s (0.375),
    // and holds 0.5 after 2 s (0.25). The step is 0.5 before 2 s (0.25) and 2.0 after it (1.0).
    const Case cases[] = {
        {"no settings", {}, {{0.5, 0.5f}, {3.5, 0.5f}}},
        {"ramp 1.0 to 0.5 over 1 s from 1 s",
         {{sample(1), sample(2), 1.0f, 0.5f}},
         {{0.5, 0.5f}, {1.5, 0.375f}, {2.5, 0.25f}, {3.9, 0.25f}}},
        {"muted", {constantVolume(0, 0)}, {{0.0, 0.0f}, {2.0, 0.0f}, {3.9, 0.0f}}},
        {"step", {constantVolume(0, 0.5f), constantVolume(2, 2.0f)}, {{1.9, 0.25f}, {2.1, 1.0f}}},
    };
    for (const Case& c : cases) {
        AudioMix mix;
        mix.inputParameters.push_back({kMic, c.settings});
        const std::vector<float> mixed = mixAll(mix, 4);
        for (const auto& [at, value] : c.expected)
            EXPECT_NEAR(frameAt(mixed, at).second, value, 1e-6) << c.name << " at " << at;
    }
}

TEST_F(AudioMixerTest, ReadsBackwardsAndAtRandomPositionsAlike) {
    fake.setScript("mic", constant(0.25f, 0, 10));
    place(composition, kMic, "mic", 0, 10, 0);
    AudioMixer mixer(std::make_shared<const Composition>(composition), std::nullopt, fake);
    // Positions arrive out of order, repeat nearby (2.0 then 2.01), and include -1 s and 11 s,
    // outside the 10 s file, where only silence is expected.
    for (const double at : {8.0, 2.0, 2.01, 9.5, 0.0, 11.0, -1.0}) {
        const std::vector<float> part = mixer.mix(std::llround(at * kRate), 480);
        const float expected = at >= 0 && at < 10 ? 0.25f : 0.0f;
        // Index 20 is the left sample of frame 10, and 959 is the right sample of the last of the
        // 480 frames.
        EXPECT_FLOAT_EQ(part[20], expected) << at;
        EXPECT_FLOAT_EQ(part[959], expected) << at;
    }
}

class AudioMixerFileTest : public ::testing::Test {
protected:
    TempDir dir;
    FfmpegAudioFileReader reader;
};

TEST_F(AudioMixerFileTest, MonoAt44kComesOutAt48kOnBothChannelsAtTheSamePitch) {
    // A mono 1000 Hz tone at amplitude 0.5 written at 44.1 kHz; it must come out at 48 kHz without
    // a pitch shift.
    ASSERT_TRUE(writeWav(dir.filePath("tone.wav"), 44100, 1, sine(44100, 1, 2 * 44100, 1000, 0.5)));
    Composition composition;
    ASSERT_TRUE(CompositionBuilder::addAudioTrack(QStringLiteral("tone.wav"), dir.path(), composition, kMic));
    AudioMixer mixer(std::make_shared<const Composition>(composition), std::nullopt, reader);
    const std::vector<float> mixed = mixer.mix(0, 2 * kRate);
    for (int c : {0, 1}) {
        // The window skips 0.1 s at each end, away from the file's edges. The RMS of a sine is its
        // amplitude divided by √2, here about 0.354.
        const std::vector<float> samples = channel(mixed, c, 0.1, 1.9);
        EXPECT_NEAR(toneFrequency(samples), 1000, 1) << c;
        EXPECT_NEAR(rms(samples), 0.5 / std::sqrt(2.0), 0.01) << c;
    }
}

TEST_F(AudioMixerFileTest, MicrophoneKeyframesThroughThePlanQuietTheToneBy20dB) {
    TakeLayout layout;
    layout.duration = 3;
    layout.microphone = ToneLayout{};
    RecordingProject project = writeProject(dir.path(), layout);
    // Gain holds 0 dB until 1.9 s and reaches -20 dB at 2.1 s. The loud window ends before the
    // ramp and the quiet window starts after it, so their RMS ratio in dB should be -20.
    AudioGainKeyframe before;
    before.time = 1.9;
    before.gainDB = 0;
    AudioGainKeyframe after;
    after.time = 2.1;
    after.gainDB = -20;
    project.edit.audio.microphone.keyframes = {before, after};
    const BuiltComposition built = CompositionBuilder::buildBlocking(project, dir.path());
    ASSERT_TRUE(built.microphoneTrackID);

    AudioMixInputs inputs;
    inputs.settings = project.edit.audio;
    inputs.timeline = built.timeline;
    inputs.available = {AudioTrack::microphone};
    const auto mix = AudioMixPlan::makeAudioMix(AudioMixPlan::compute(inputs), built);
    AudioMixer mixer(built.composition, mix, reader);
    const std::vector<float> mixed = mixer.mix(0, 3 * kRate);
    const double loud = rms(channel(mixed, 0, 0.5, 1.8));
    const double quiet = rms(channel(mixed, 0, 2.3, 2.9));
    ASSERT_GT(loud, 0.05);
    EXPECT_NEAR(20 * std::log10(quiet / loud), -20, 0.5);
}

TEST_F(AudioMixerFileTest, AnUndecodableMicrophoneLeavesOnlyThatTrackSilent) {
    TakeLayout layout;
    layout.duration = 2;
    layout.microphone = ToneLayout{440, -12, {}, 1};
    layout.systemAudio = ToneLayout{1000, -12, {}, 2};
    // Microphone 440 Hz and system audio 1000 Hz, both at -12 dB, so the measured frequency tells
    // which track is playing.
    const RecordingProject project = writeProject(dir.path(), layout);
    const BuiltComposition built = CompositionBuilder::buildBlocking(project, dir.path());
    ASSERT_TRUE(built.microphoneTrackID && built.systemAudioTrackID);
    // The file goes bad after the composition was built from it.
    QFile mic(dir.filePath(*project.media.microphone));
    ASSERT_TRUE(mic.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mic.write(noiseBytes(64 * 1024, 7));
    mic.close();

    AudioMixer mixer(built.composition, std::nullopt, reader);
    const std::vector<float> mixed = mixer.mix(0, 2 * kRate);
    const std::vector<float> samples = channel(mixed, 0, 0.2, 1.8);
    EXPECT_NEAR(toneFrequency(samples), 1000, 2) << "only the system audio plays";
    // -12 dB is an amplitude of about 0.251, so a lone system tone has an RMS near 0.178; a noisy
    // microphone track would push it away.
    EXPECT_NEAR(rms(samples), std::pow(10, -12 / 20.0) / std::sqrt(2.0), 0.02);
}

}  // namespace
}  // namespace rendivo::test

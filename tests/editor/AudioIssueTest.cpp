/*
 * Checks clippingIssues, which turns waveforms keyed by track into an ordered list of clipped time
 * ranges, and the id and summary text an AudioIssue builds for itself. Test waveforms use 0.01 s
 * buckets with quiet 0.3 peaks, so only the buckets a case raises can count. The parameterized
 * cases compare the track, start and end of each issue in order. The text cases compare the id and
 * summary strings.
 */
#include "editor/AudioIssue.h"

#include "AudioTrackNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace rendivo;

namespace {

// A waveform of 0.01 s buckets, quiet except for `level` at the given buckets.
AudioWaveform clippedAt(std::initializer_list<size_t> buckets, float level, double startTime = 0) {
    AudioWaveform w;
    w.startTime = startTime;
    // Background peaks of 0.3 and RMS of 0.1 sit well below every level the cases raise, the
    // lowest being 0.97, so untouched buckets never clip.
    w.peaks.assign(1000, 0.3f);
    w.rms.assign(1000, 0.1f);
    for (size_t i : buckets)
        w.peaks[i] = level;
    return w;
}

struct IssueCase {
    const char* name;
    std::map<AudioTrack, AudioWaveform> waveforms;
    std::vector<AudioIssue> issues;
};

class ClippingIssues : public ::testing::TestWithParam<IssueCase> {};

TEST_P(ClippingIssues, FindsTheClippedRuns) {
    const std::vector<AudioIssue> issues = clippingIssues(GetParam().waveforms);
    ASSERT_EQ(issues.size(), GetParam().issues.size());
    for (size_t i = 0; i < issues.size(); ++i) {
        EXPECT_EQ(issues[i].track, GetParam().issues[i].track) << "issue " << i;
        EXPECT_NEAR(issues[i].start, GetParam().issues[i].start, 1e-9) << "issue " << i;
        EXPECT_NEAR(issues[i].end, GetParam().issues[i].end, 1e-9) << "issue " << i;
    }
}

using rendivo::test::mic;
using rendivo::test::sys;

// Ten consecutive buckets raised to `level`. For first 50 they span 0.50 s to 0.60 s once the last
// bucket's 0.01 s is counted. clippedAt with an empty list only supplies the quiet background.
AudioWaveform tenClipped(size_t first, float level) {
    AudioWaveform w = clippedAt({}, 0);
    for (size_t i = first; i < first + 10; ++i)
        w.peaks[i] = level;
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClippingIssues,
    ::testing::Values(
        IssueCase{"none", {}, {}},
        IssueCase{"microphoneTwoBucketsOnly", {{mic, clippedAt({100, 150}, 0.98f)}}, {}},
        IssueCase{"microphoneThreeWithinASecond", {{mic, clippedAt({100, 150, 190}, 0.98f)}}, {{mic, 1.0, 1.91}}},
        IssueCase{"microphoneJoinsAcrossOneSecond",
                  {{mic, clippedAt({100, 200, 300}, 0.97f)}},
                  {{mic, 1.0, 3.01}}},
        IssueCase{"microphoneGapTooWide", {{mic, clippedAt({100, 101, 300}, 0.99f)}}, {}},
        IssueCase{"microphoneStartTimeAdded",
                  {{mic, clippedAt({0, 1, 2}, 1.0f, 2.5)}},
                  {{mic, 2.5, 2.53}}},
        IssueCase{"systemAudioBelowItsThreshold", {{sys, tenClipped(50, 0.99f)}}, {}},
        IssueCase{"systemAudioTenBuckets", {{sys, tenClipped(50, 0.995f)}}, {{sys, 0.5, 0.6}}},
        IssueCase{"sortedByStartMicrophoneFirstAtEqualStarts",
                  {{sys, [] {
                        // System audio gets ten-bucket runs at 0.1 s and 2.5 s. The microphone
                        // runs at 0.1 s and 4.0 s interleave with them, testing both the sort and
                        // the tie rule.
                        AudioWaveform w = tenClipped(10, 1.0f);
                        for (size_t i = 250; i < 260; ++i)
                            w.peaks[i] = 1.0f;
                        return w;
                    }()},
                   {mic, clippedAt({10, 11, 12, 400, 401, 402}, 1.0f)}},
                  {{mic, 0.1, 0.13}, {sys, 0.1, 0.2}, {sys, 2.5, 2.6}, {mic, 4.0, 4.03}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    AudioIssue issue;
    const char* id;
    const char* summary;
};

class AudioIssueText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AudioIssueText, IdAndSummary) {
    EXPECT_EQ(GetParam().issue.id(), QString::fromUtf8(GetParam().id));
    EXPECT_EQ(GetParam().issue.summary(), QString::fromUtf8(GetParam().summary));
}

// Ids join the track name to the start in hundredths, truncated: 12.345 gives 1234, 0.009 gives 0
// and 3725.5 gives 372550. Summaries show whole seconds as m:ss and add hours past an hour, so
// 3725.5 s reads 1:02:05.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioIssueText,
    ::testing::Values(TextCase{"microphoneTruncated", {mic, 12.345, 13}, "microphone-1234", "Mic clipped around 0:12"},
                      TextCase{"microphoneOverAMinute", {mic, 65.4, 66}, "microphone-6540", "Mic clipped around 1:05"},
                      TextCase{"systemAudio", {sys, 0.009, 1}, "systemAudio-0", "System clipped around 0:00"},
                      TextCase{"systemAudioOverAnHour", {sys, 3725.5, 3726}, "systemAudio-372550",
                               "System clipped around 1:02:05"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each field is varied on its own, so equality has to compare the track, the start and the end.
TEST(AudioIssueEquality, ComparesEveryField) {
    const AudioIssue issue{mic, 1, 2};
    EXPECT_EQ(issue, (AudioIssue{mic, 1, 2}));
    EXPECT_NE(issue, (AudioIssue{sys, 1, 2}));
    EXPECT_NE(issue, (AudioIssue{mic, 1.5, 2}));
    EXPECT_NE(issue, (AudioIssue{mic, 1, 2.5}));
}

}  // namespace

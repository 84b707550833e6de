/*
 * Tests VoiceLeveling::measure, which turns an AudioWaveform's per-bucket RMS and peak values into
 * a speech level, a peak level and a suggested gain, all in dB, or gives no result when no speech
 * can be measured. Table cases use uniform waveforms to pin the gain limits and the inputs that
 * give no result. Two further tests check that only speech buckets count and that RMS and peak
 * lists of different lengths still give a result.
 */
#include "model/VoiceLeveling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendivo;

namespace {

// Every bucket is 10 ms long and holds the same RMS and the same peak; startTime defaults to 0.
AudioWaveform uniform(size_t buckets, float rms, float peak, double startTime = 0) {
    AudioWaveform w;
    w.bucketDuration = 0.01;
    w.startTime = startTime;
    w.rms.assign(buckets, rms);
    w.peaks.assign(buckets, peak);
    return w;
}

struct LevelCase {
    const char* name;
    AudioWaveform waveform;
    std::optional<VoiceLeveling::Measurement> expected;
};

class VoiceLevelingMeasure : public ::testing::TestWithParam<LevelCase> {};

TEST_P(VoiceLevelingMeasure, Suggestion) {
    const auto result = VoiceLeveling::measure(GetParam().waveform);
    ASSERT_EQ(result.has_value(), GetParam().expected.has_value());
    if (!result)
        return;
    EXPECT_NEAR(result->speechDB, GetParam().expected->speechDB, 0.01);
    EXPECT_NEAR(result->peakDB, GetParam().expected->peakDB, 0.01);
    EXPECT_DOUBLE_EQ(result->suggestedGainDB, GetParam().expected->suggestedGainDB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceLevelingMeasure,
    ::testing::Values(
        LevelCase{"quietVoiceCappedAtPlusTwelve", uniform(100, 0.01f, 0.1f), VoiceLeveling::Measurement{-40, -20, 12}},
        LevelCase{"peakLimits", uniform(100, 0.05f, 0.5f), VoiceLeveling::Measurement{-26.02, -6.02, 5.0}},
        LevelCase{"loudVoiceFloorsAtMinusTwelve", uniform(100, 0.5f, 1.0f), VoiceLeveling::Measurement{-6.02, 0, -12}},
        // Speech regions count from the first bucket; a late start must not shift them off the buckets.
        LevelCase{"lateStartStillMeasured", uniform(100, 0.05f, 0.5f, 0.5), VoiceLeveling::Measurement{-26.02, -6.02, 5.0}},
        LevelCase{"noBuckets", uniform(0, 0, 0), std::nullopt},
        LevelCase{"allSilent", uniform(100, 0, 0.2f), std::nullopt},
        LevelCase{"tooShortForSpeech", uniform(10, 0.05f, 0.5f), std::nullopt},
        LevelCase{"zeroBucketDuration", [] { auto w = uniform(100, 0.05f, 0.5f); w.bucketDuration = 0; return w; }(), std::nullopt},
        LevelCase{"nanBucketDuration",
                  [] { auto w = uniform(100, 0.05f, 0.5f); w.bucketDuration = std::nan(""); return w; }(), std::nullopt},
        LevelCase{"zeroPeakFloors", uniform(100, 0.05f, 0.0f), VoiceLeveling::Measurement{-26.02, -72, 6.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// RMS 0.1 is -20 dB and earns no gain. The 0.9 peaks fall only in the silent half, so peakDB stays
// at 20·log10(0.3), about -10.46 dB.
TEST(VoiceLevelingRegions, OnlySpeechBucketsCount) {
    // 1 s of speech at RMS 0.1, then 1 s of digital silence: the silence takes
    // no part in the average.
    AudioWaveform w = uniform(200, 0.1f, 0.3f);
    for (size_t i = 100; i < 200; ++i) {
        w.rms[i] = 0;
        w.peaks[i] = 0.9f;  // a loud click outside speech does not limit the gain
    }
    const auto result = VoiceLeveling::measure(w);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->speechDB, -20, 0.01);
    EXPECT_NEAR(result->peakDB, 20 * std::log10(0.3), 0.01);
    EXPECT_DOUBLE_EQ(result->suggestedGainDB, 0.0);
}

// Only 60 RMS values are paired with 100 peaks, yet the speech level still reads as RMS 0.05.
TEST(VoiceLevelingRegions, MismatchedListsReadOnlyTheCommonBuckets) {
    AudioWaveform w = uniform(100, 0.05f, 0.5f);
    w.rms.resize(60);
    const auto result = VoiceLeveling::measure(w);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->speechDB, -26.02, 0.01);
}

}  // namespace

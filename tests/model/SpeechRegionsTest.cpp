/*
 * Checks each step that turns audio levels into speech regions. `levelsDB` converts linear samples
 * to decibels with a silent floor. `silenceThreshold` derives a cut-off from percentiles of the
 * levels that count. `mergeIntervals` sorts ranges and joins those whose gap is small enough.
 * `SpeechRegions::detect` applies these to 10 ms buckets and returns loud runs in seconds, merged
 * across 0.45 s gaps and filtered by a shortest length.
 */
#include "model/AudioWaveform.h"
#include "model/SilenceThreshold.h"
#include "model/SpeechRegions.h"
#include "model/TimeRange.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendivo;
using Ranges = std::vector<TimeRange>;

namespace {

using rendivo::test::kNaN;

struct MergeCase {
    const char* name;
    Ranges input;
    double gap;
    Ranges expected;
};

class MergeIntervals : public ::testing::TestWithParam<MergeCase> {};

// The input is sorted by start before merging. For example, {1, 2} and {2.3, 3} are 0.3 apart, so
// they join under a gap of 0.45 but not under 0.2. A range nested inside another keeps the outer
// end.
TEST_P(MergeIntervals, SortedAndDisjoint) { EXPECT_EQ(mergeIntervals(GetParam().input, GetParam().gap), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeIntervals,
    ::testing::Values(MergeCase{"nearGapMerges", {{5, 6}, {1, 2}, {2.3, 3}}, 0.45, {{1, 3}, {5, 6}}},
                      MergeCase{"smallGapKeepsApart", {{5, 6}, {1, 2}, {2.3, 3}}, 0.2, {{1, 2}, {2.3, 3}, {5, 6}}},
                      MergeCase{"nestedKeepsOuterEnd", {{1, 10}, {2, 3}}, 0, {{1, 10}}},
                      MergeCase{"touching", {{1, 2}, {2, 3}}, 0, {{1, 3}}},
                      MergeCase{"empty", {}, 0.45, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ThresholdCase {
    const char* name;
    std::vector<double> levels;
    double sensitivity;
    double expected;
};

class SilenceThresholdCases : public ::testing::TestWithParam<ThresholdCase> {};

// The cases show a result of min(p15 + 6 + 14·s, p95 − 12, −25). Sensitivity s is clamped to [0,
// 1], and NaN counts as 0. With no counted level, the result is −60.
TEST_P(SilenceThresholdCases, Threshold) {
    EXPECT_DOUBLE_EQ(silenceThreshold(GetParam().levels, GetParam().sensitivity), GetParam().expected);
}

// Four counted levels: p15 at sorted index 0, p95 at index 2.
const std::vector<double> kFour{-30, -70, -50, -40};

INSTANTIATE_TEST_SUITE_P(
    Cases, SilenceThresholdCases,
    ::testing::Values(ThresholdCase{"nothingAboveFloor", {-120, -119.5, -120}, 0.5, -60},
                      ThresholdCase{"empty", {}, 0.5, -60},
                      ThresholdCase{"fourLevelsHalf", kFour, 0.5, -57},             // min(-70+13, -40-12, -25)
                      ThresholdCase{"fourLevelsZero", kFour, 0, -64},               // p15 + 6
                      ThresholdCase{"sensitivityAboveOne", kFour, 2, -52},          // min(-50, -52)
                      ThresholdCase{"sensitivityNegative", kFour, -1, -64},
                      ThresholdCase{"sensitivityNaN", kFour, kNaN, -64},
                      ThresholdCase{"ceiling", {-5, -4, -3}, 1, -25},
                      ThresholdCase{"floorAndNaNIgnored", {-120, kNaN, -40, -119, -30}, 0.5, -52}),  // p15 = p95 = -40
    [](const auto& info) { return std::string(info.param.name); });

// The conversion is 20·log10 of the amplitude: 0.5 gives −6.0206. Zero, negative and NaN samples
// all give the −120 floor.
TEST(LevelsDB, LinearToDecibelsWithSilentFloor) {
    const auto db = AudioWaveform::levelsDB({0.0f, 1.0f, 0.5f, -0.25f, std::numeric_limits<float>::quiet_NaN()});
    ASSERT_EQ(db.size(), 5u);
    EXPECT_EQ(db[0], -120);
    EXPECT_EQ(db[1], 0);
    EXPECT_NEAR(db[2], -6.0206, 1e-4);
    EXPECT_EQ(db[3], -120);
    EXPECT_EQ(db[4], -120);
}

// Speech detection over 10 ms buckets: −20 dB is loud, digital silence
// (−120 dB) takes no part in the threshold, which is then p95 − 12 = −32 dB.
std::vector<double> buckets(size_t count, std::initializer_list<std::pair<size_t, size_t>> loudRuns, double loud = -20) {
    // Every bucket starts at −120 dB, and each run [from, to) is set to the loud level.
    std::vector<double> levels(count, -120);
    for (auto [from, to] : loudRuns)
        for (size_t i = from; i < to; ++i)
            levels[i] = loud;
    return levels;
}

struct DetectCase {
    const char* name;
    std::vector<double> levels;
    double shortest;
    Ranges expected;
};

class SpeechDetection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(SpeechDetection, Regions) {
    // Each bucket is 0.01 s, so bucket i starts at i × 0.01 s. Loud runs closer than 0.45 s are
    // merged.
    const auto regions = SpeechRegions::detect(GetParam().levels, 0.01, 0.45, GetParam().shortest);
    ASSERT_EQ(regions.size(), GetParam().expected.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        EXPECT_NEAR(regions[i].lower, GetParam().expected[i].lower, 1e-9);
        EXPECT_NEAR(regions[i].upper, GetParam().expected[i].upper, 1e-9);
    }
}

// Runs ending at 30 and starting at 60 are 0.30 s apart and merge. A 0.70 s gap does not. A single
// 0.01 s bucket survives only when shortest is 0. A run reaching the last bucket ends at count ×
// 0.01 = 1.00.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechDetection,
    ::testing::Values(DetectCase{"noLevels", {}, 0.15, {}},
                      DetectCase{"singleBucketKeptWithoutMinimum", buckets(100, {{40, 41}}), 0, {{0.40, 0.41}}},
                      DetectCase{"singleBucketDroppedByMinimum", buckets(100, {{40, 41}}), 0.15, {}},
                      DetectCase{"runsThirtyBucketsApartMerge", buckets(200, {{10, 30}, {60, 80}}), 0.15, {{0.10, 0.80}}},
                      DetectCase{"runsFarApartStay", buckets(300, {{10, 30}, {100, 130}}), 0.15, {{0.10, 0.30}, {1.00, 1.30}}},
                      DetectCase{"runToTheEnd", buckets(100, {{80, 100}}), 0.15, {{0.80, 1.00}}},
                      // A counted quiet stretch at −80 dB (20 % of the levels) sets p15: threshold −67 dB.
                      DetectCase{"countedQuietStaysQuiet", [] {
                                     auto l = buckets(300, {{0, 300}});
                                     for (size_t i = 100; i < 160; ++i)
                                         l[i] = -80;
                                     return l;
                                 }(),
                                 0.15, {{0, 1.00}, {1.60, 3.00}}},
                      // −32 dB is exactly the threshold (p95 − 12): it counts as loud.
                      DetectCase{"levelAtThresholdIsLoud", [] {
                                     auto l = buckets(280, {{100, 280}});
                                     for (size_t i = 0; i < 20; ++i)
                                         l[i] = -32;
                                     return l;
                                 }(),
                                 0.15, {{0, 0.20}, {1.00, 2.80}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The merge gap and the shortest length are both 0, so the single NaN bucket splits the run into
// 0.20–0.40 and 0.41–0.60.
TEST(SpeechDetectionNaN, NaNLevelIsQuiet) {
    auto levels = buckets(100, {{20, 60}});
    levels[40] = kNaN;
    const auto regions = SpeechRegions::detect(levels, 0.01, 0, 0);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_NEAR(regions[0].upper, 0.40, 1e-9);
    EXPECT_NEAR(regions[1].lower, 0.41, 1e-9);
}

}  // namespace

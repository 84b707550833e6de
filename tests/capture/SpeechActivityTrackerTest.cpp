/*
 * Feeds SpeechActivityTracker a series of levels at given times and checks the times it records in
 * `boundaries`. Each table case joins runs of silence and single speech steps with operator+, and
 * one parameterised test replays every case through update in time order before comparing the
 * boundaries. Separate tests pin the threshold down to one float and check how many boundaries are
 * kept.
 */
#include "capture/SpeechActivityTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace rendivo;

namespace {

// Levels are linear amplitudes: 20·log10(0.001) is −60 dB, well under the −45 dB threshold tested
// below, and 0.1 gives −20 dB, above it.
constexpr float kSilent = 0.001f;  // −60 dB
constexpr float kSpeech = 0.1f;    // −20 dB

struct Step {
    float level;
    double time;
};

struct TrackerCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<double> expectedBoundaries;
};

// Silence every 0.1 s from `from` up to (not including) `to`.
std::vector<Step> silence(double from, double to, float level = kSilent) {
    std::vector<Step> steps;
    // The 1e-9 slack stops a rounded sum that lands on `to` from adding an extra step, so
    // silence(0, 1.0) gives exactly ten steps, 0.0 to 0.9.
    for (int i = 0; from + i * 0.1 < to - 1e-9; ++i)
        steps.push_back({level, from + i * 0.1});
    return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In the last case, speech at 0.65 breaks the first silence after 0.55 s, so it is not a boundary.
// Silence then restarts at 0.9, and the speech at 1.6 follows 0.7 s of it.
const TrackerCase kTrackerCases[] = {
    {"SpeechAfterOneSecondOfSilence", silence(0, 1.0) + std::vector<Step>{{kSpeech, 1.0}}, {1.0}},
    {"SpeechAfterHalfASecondOfSilence", silence(0, 0.5) + std::vector<Step>{{kSpeech, 0.5}}, {}},
    {"SpeechFromTheFirstBuffer", {{kSpeech, 0.0}, {kSpeech, 0.1}, {kSpeech, 0.2}}, {}},
    {"ZeroLevelIsSilence", silence(0, 1.0, 0.0f) + std::vector<Step>{{kSpeech, 1.0}}, {1.0}},
    {"NotANumberIsSilence",
     silence(0, 1.0, std::numeric_limits<float>::quiet_NaN()) + std::vector<Step>{{kSpeech, 1.0}}, {1.0}},
    {"ExactlyTheMinimumSilenceCounts", {{kSilent, 2.0}, {kSpeech, 2.6}}, {2.6}},
    {"OnlyTheFirstSpeechBufferIsABoundary",
     silence(0, 1.0) + std::vector<Step>{{kSpeech, 1.0}, {kSpeech, 1.1}, {kSpeech, 1.2}}, {1.0}},
    {"SilenceIsMeasuredFromItsFirstBuffer",
     std::vector<Step>{{kSpeech, 0.0}} + silence(0.1, 0.7) +
         std::vector<Step>{{kSpeech, 0.65}, {kSilent, 0.9}, {kSilent, 1.2}, {kSpeech, 1.6}},
     {1.6}},
};

class SpeechActivityTrackerCases : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(SpeechActivityTrackerCases, FindsBoundaries) {
    SpeechActivityTracker tracker;
    for (const Step& s : GetParam().steps)
        tracker.update(s.level, s.time);
    ASSERT_EQ(tracker.boundaries.size(), GetParam().expectedBoundaries.size());
    for (std::size_t i = 0; i < tracker.boundaries.size(); ++i)
        EXPECT_DOUBLE_EQ(tracker.boundaries[i], GetParam().expectedBoundaries[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeechActivityTrackerCases, ::testing::ValuesIn(kTrackerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpeechActivityTracker, ALevelExactlyAtTheThresholdIsSpeech) {
    // A float whose level in dB is exactly the threshold, and the next one down.
    float level = std::pow(10.0f, -45.0f / 20.0f);
    // This walks up to the first float at or above −45 dB. The next loop walks down while the
    // float below still qualifies, leaving the smallest level that counts as speech.
    while (20.0f * std::log10(level) < -45.0f)
        level = std::nextafter(level, 1.0f);
    while (20.0f * std::log10(std::nextafter(level, 0.0f)) >= -45.0f)
        level = std::nextafter(level, 0.0f);
    ASSERT_GE(20.0f * std::log10(level), -45.0f);

    SpeechActivityTracker atThreshold;
    atThreshold.update(kSilent, 0.0);
    atThreshold.update(level, 1.0);
    EXPECT_EQ(atThreshold.boundaries, std::vector<double>{1.0});
    EXPECT_TRUE(atThreshold.inSpeech);

    SpeechActivityTracker below;
    below.update(kSilent, 0.0);
    below.update(std::nextafter(level, 0.0f), 1.0);
    EXPECT_TRUE(below.boundaries.empty());
    EXPECT_FALSE(below.inSpeech);
}

TEST(SpeechActivityTracker, KeepsTheNewest500Boundaries) {
    SpeechActivityTracker tracker;
    // Each round adds one boundary at i·2+1, after a full second of silence, giving 501 boundaries
    // from 1.0 to 1001.0. Keeping 500 drops the oldest, so the front is 3.0.
    for (int i = 0; i < 501; ++i) {
        tracker.update(kSilent, i * 2.0);
        tracker.update(kSpeech, i * 2.0 + 1.0);
    }
    ASSERT_EQ(tracker.boundaries.size(), 500u);
    EXPECT_DOUBLE_EQ(tracker.boundaries.front(), 3.0);
    EXPECT_DOUBLE_EQ(tracker.boundaries.back(), 1001.0);
}

}  // namespace

/*
 * Checks PeakLimiter, which scales samples in place by a gain. The gain falls at once, so a sample
 * above the ceiling lands on it, then recovers towards 1 by releaseCoefficient per sample and
 * carries across calls. process returns the absolute peak of the input before limiting, with NaN
 * left out of both the peak and the gain.
 */
#include "capture/PeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace rendivo;

namespace {

struct LimitCase {
    const char* name;
    float input;
    float expectedOutput;
    bool expectClipped;
};

// Each case is a first sample. Anything above the ceiling, 0.8912509, lands exactly on it and
// keeps its sign; anything at or below it passes untouched.
const LimitCase kLimitCases[] = {
    {"FullScaleIsPulledToCeiling", 1.0f, 0.8912509f, true},
    {"NegativeFullScaleKeepsItsSign", -1.0f, -0.8912509f, true},
    {"ExactlyTheCeilingPassesUnchanged", 0.8912509f, 0.8912509f, false},
    {"JustAboveTheCeilingClips", 0.9f, 0.8912509f, true},
    {"QuietSamplePassesUnchanged", 0.25f, 0.25f, false},
    {"ZeroStaysZero", 0.0f, 0.0f, false},
};

class PeakLimiterFirstSample : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PeakLimiterFirstSample, LimitsToTheCeilingWithAnInstantAttack) {
    const LimitCase& c = GetParam();
    PeakLimiter limiter;
    float sample = c.input;
    // A one-sample span. The return is the absolute input, not the output.
    const float peak = limiter.process({&sample, 1});
    EXPECT_EQ(sample, c.expectedOutput);
    EXPECT_EQ(peak, std::fabs(c.input));
    // Clipping is judged as peak > ceiling, so a sample exactly at the ceiling does not clip.
    EXPECT_EQ(peak > limiter.ceiling, c.expectClipped);
    EXPECT_LE(limiter.gain, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeakLimiterFirstSample, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeakLimiter, DefaultReleaseCoefficientIsTheOneFor48kHz) {
    EXPECT_FLOAT_EQ(PeakLimiter::releaseCoefficientFor(48000.0f, 0.12f), PeakLimiter::kDefaultReleaseCoefficient);
    EXPECT_FLOAT_EQ(PeakLimiter{}.releaseCoefficient, 1.0f - std::exp(-1.0f / (48000.0f * 0.12f)));
    // A rate below 1 is treated as 1 instead of dividing by zero.
    EXPECT_TRUE(std::isfinite(PeakLimiter::releaseCoefficientFor(0.0f, 0.12f)));
}

TEST(PeakLimiter, GainRecoversByOneOverEAfterTheReleaseTime) {
    PeakLimiter limiter;
    // One full-scale sample, then 0.12 s of silence at 48 kHz: 5760 release steps in all.
    std::vector<float> samples(5760, 0.0f);
    samples[0] = 1.0f;
    // Sample 0 drops the gain to 0.8912509, a reduction of about 0.1087. Each release step then
    // shrinks what is left by a factor of (1 - releaseCoefficient).
    limiter.process(samples);
    const double initialReduction = 1.0 - 0.8912509;
    const double remaining = 1.0 - limiter.gain;
    // After 48000 * 0.12 steps the remaining reduction is about e^-1 of the initial one, roughly
    // 0.040.
    EXPECT_NEAR(remaining / initialReduction, std::exp(-1.0), 1e-3);
    // Silence stays zero whatever the gain.
    EXPECT_EQ(samples[1], 0.0f);
}

TEST(PeakLimiter, GainCarriesAcrossBuffersSoALoudTailIsStillReduced) {
    PeakLimiter limiter;
    float first = 1.0f;
    limiter.process({&first, 1});
    // The next call's sample is below the ceiling, but the gain has not recovered yet.
    float second = 0.8f;
    limiter.process({&second, 1});
    EXPECT_LT(second, 0.8f);
    // 0.8 is scaled by a gain that is still between the ceiling and 1.
    EXPECT_GT(second, 0.8f * 0.8912509f);
}

TEST(PeakLimiter, NotANumberAsksForNoReduction) {
    PeakLimiter limiter;
    float samples[] = {std::numeric_limits<float>::quiet_NaN(), 0.5f};
    const float peak = limiter.process(samples);
    // NaN must not pull the gain down, and the peak comes from the finite sample alone.
    EXPECT_EQ(limiter.gain, 1.0f);
    EXPECT_EQ(peak, 0.5f);
    EXPECT_EQ(samples[1], 0.5f);
}

}  // namespace

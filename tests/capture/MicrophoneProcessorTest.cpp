/*
 * Checks MicrophoneProcessor::process, which works on an AudioBlock in place. It returns levels
 * for float audio and nothing for Int16, and runs a PeakLimiter over the samples when
 * limiterEnabled is set. Levels are measured on the incoming samples before limiting, and samples
 * that are not finite are replaced with zero. The limiter's release coefficient follows the
 * block's sample rate and is recomputed when the rate changes.
 */
#include "capture/MicrophoneProcessor.h"
#include "platform/MediaSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace rendivo;

namespace {

// `samples` are interleaved, and the frame count is samples divided by channels, so 6 samples in
// stereo make 3 frames.
AudioBlock floatBlock(const std::vector<float>& samples, int rate = 48000, int channels = 1) {
    AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, rate, channels,
                                            static_cast<int>(samples.size()) / channels);
    std::memcpy(block.data, samples.data(), samples.size() * sizeof(float));
    return block;
}

// Reads every float of the block back, using its byte count.
std::vector<float> samplesOf(const AudioBlock& block) {
    const auto* p = reinterpret_cast<const float*>(block.data);
    return {p, p + block.byteCount() / sizeof(float)};
}

TEST(MicrophoneProcessor, IntegerAudioIsNeitherMeasuredNorChanged) {
    // Two channels of four frames: 8 samples near full scale, which a limiter would have reduced.
    AudioBlock block = AudioBlock::allocate(SampleFormat::Int16, 48000, 2, 4);
    auto* p = reinterpret_cast<std::int16_t*>(block.data);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::int16_t>(32767 - i);
    MicrophoneProcessor processor;
    EXPECT_FALSE(processor.process(block).has_value());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 32767 - i);
}

TEST(MicrophoneProcessor, LevelsAreTakenBeforeLimitingAndMatchWithTheLimiterOff) {
    // The sum of squares is 1 + 0.25 + 0.0625 + 0 + 1 + 0.25 = 2.5625, so the RMS over all
    // channels together is sqrt(2.5625 / 6), about 0.6535.
    const std::vector<float> input{1.0f, -0.5f, 0.25f, 0.0f, -1.0f, 0.5f};
    AudioBlock limited = floatBlock(input, 48000, 2);
    AudioBlock untouched = floatBlock(input, 48000, 2);

    MicrophoneProcessor on;
    MicrophoneProcessor off;
    off.limiterEnabled = false;
    const auto a = on.process(limited);
    const auto b = off.process(untouched);
    ASSERT_TRUE(a && b);

    double sumOfSquares = 0;
    for (float x : input)
        sumOfSquares += x * x;
    const float expectedRms = static_cast<float>(std::sqrt(sumOfSquares / input.size()));
    EXPECT_EQ(a->peak, 1.0f);
    EXPECT_EQ(b->peak, 1.0f);
    EXPECT_FLOAT_EQ(a->rms, expectedRms);
    EXPECT_FLOAT_EQ(b->rms, expectedRms);
    // clipped is set only when the limiter is on. With it off, the same 1.0 peak is not reported
    // as clipped.
    EXPECT_TRUE(a->clipped);
    EXPECT_FALSE(b->clipped);

    EXPECT_EQ(samplesOf(untouched), input);
    const auto out = samplesOf(limited);
    // The first sample, 1.0, is pulled to the ceiling, and no sample after it exceeds that.
    EXPECT_EQ(out[0], 0.8912509f);
    for (float x : out)
        EXPECT_LE(std::fabs(x), 0.8912509f);
}

TEST(MicrophoneProcessor, ANewSampleRateRecomputesTheRelease) {
    MicrophoneProcessor processor;
    AudioBlock at48 = floatBlock({0.1f, 0.1f}, 48000);
    processor.process(at48);
    EXPECT_EQ(processor.sampleRate, 48000.0f);
    // Equals 1 - exp(-1 / (48000 * 0.12)), the formula checked for 44.1 kHz below.
    EXPECT_FLOAT_EQ(processor.limiter.releaseCoefficient, 0.00017356873f);

    AudioBlock at44 = floatBlock({0.1f, 0.1f}, 44100);
    processor.process(at44);
    EXPECT_EQ(processor.sampleRate, 44100.0f);
    EXPECT_FLOAT_EQ(processor.limiter.releaseCoefficient, 1.0f - std::exp(-1.0f / (44100.0f * 0.12f)));
}

TEST(MicrophoneProcessor, SamplesThatAreNotFiniteAreWrittenAsSilence) {
    for (const bool enabled : {true, false}) {
        AudioBlock block = floatBlock({0.5f, std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(), -0.5f});
        MicrophoneProcessor processor;
        processor.limiterEnabled = enabled;
        const auto levels = processor.process(block);
        ASSERT_TRUE(levels.has_value());
        // NaN and infinity become 0 with the limiter on or off.
        EXPECT_EQ(samplesOf(block), (std::vector<float>{0.5f, 0.0f, 0.0f, -0.5f})) << "limiter " << enabled;
        EXPECT_EQ(levels->peak, 0.5f);
        // RMS counts the zeros: (0.25 + 0 + 0 + 0.25) / 4 = 0.125.
        EXPECT_FLOAT_EQ(levels->rms, std::sqrt(0.125f));
        EXPECT_FALSE(levels->clipped);
    }
}

}  // namespace

/*
 * Tests the accumulator that folds interleaved sample blocks into fixed-length buckets of peak and
 * RMS. Each test builds one with 0.01 s buckets, feeds blocks at 48 kHz (480 frames per bucket)
 * through add(samples, frames, channels, rate, time), and reads the result from finish(). The
 * cases cover gaps between blocks, blocks that straddle bucket boundaries, stereo input, a bad
 * first time, a huge time jump and no input at all.
 */
#include "analysis/WaveformBucketAccumulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace rendivo;

namespace {

// An interleaved buffer holding frames × channels copies of one value.
std::vector<float> constant(int frames, int channels, float value) {
    return std::vector<float>(static_cast<std::size_t>(frames * channels), value);
}

}  // namespace

TEST(WaveformBucketAccumulator, AGapOfMoreThanABucketBecomesSilentBucketsAndSilentFrames) {
    WaveformBucketAccumulator accumulator(0.01);
    const auto first = constant(960, 1, 0.25f);  // two whole buckets, ending on a boundary
    accumulator.add(first.data(), 960, 1, 48000, 0.0);
    const auto second = constant(480, 1, 0.5f);
    // The first block ends at 0.02 s, so a start at 0.045 leaves 25 ms, which is 1200 frames. That
    // is two whole silent buckets plus 240 silent frames at the head of the fifth bucket.
    accumulator.add(second.data(), 480, 1, 48000, 0.02 + 0.025);  // 25 ms later
    const AudioWaveform waveform = accumulator.finish();

    ASSERT_EQ(waveform.bucketCount(), 6u);
    EXPECT_EQ(waveform.peaks, (std::vector<float>{0.25f, 0.25f, 0, 0, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(waveform.rms[0], 0.25f);
    EXPECT_EQ(waveform.rms[2], 0.0f);
    EXPECT_EQ(waveform.rms[3], 0.0f);
    // 240 silent frames and 240 samples of 0.5, divided by 480.
    EXPECT_FLOAT_EQ(waveform.rms[4], 0.5f * std::sqrt(0.5f));
    // The last bucket holds the remaining 240 samples only.
    EXPECT_FLOAT_EQ(waveform.rms[5], 0.5f);
}

TEST(WaveformBucketAccumulator, AGapUpToABucketIsIgnored) {
    WaveformBucketAccumulator accumulator(0.01);
    const auto first = constant(960, 1, 0.25f);
    accumulator.add(first.data(), 960, 1, 48000, 0.0);
    const auto second = constant(480, 1, 0.5f);
    // A gap of exactly one bucket is not filled, so the second block continues straight on in
    // bucket 2.
    accumulator.add(second.data(), 480, 1, 48000, 0.02 + 0.01);  // E = P + B exactly
    const AudioWaveform waveform = accumulator.finish();
    EXPECT_EQ(waveform.peaks, (std::vector<float>{0.25f, 0.25f, 0.5f}));
    EXPECT_FLOAT_EQ(waveform.rms[2], 0.5f);
}

TEST(WaveformBucketAccumulator, PeakAndRmsCoverEveryChannelAndBlocksSplitBuckets) {
    WaveformBucketAccumulator accumulator(0.01);
    // Stereo: left 0.6, right −0.8; fed in blocks that do not align with buckets.
    std::vector<float> samples;
    for (int i = 0; i < 1000; ++i) {
        samples.push_back(0.6f);
        samples.push_back(-0.8f);
    }
    // 300 frames, then 700 more stamped 300 frames later. The offset is 600 floats because each
    // frame holds two channels. The 1000 frames split into buckets of 480, 480 and 40. The peak is
    // the largest magnitude over both channels, 0.8, and the RMS is sqrt((0.36 + 0.64) / 2).
    accumulator.add(samples.data(), 300, 2, 48000, 0.5);
    accumulator.add(samples.data() + 600, 700, 2, 48000, 0.5 + 300.0 / 48000);
    const AudioWaveform waveform = accumulator.finish();
    EXPECT_DOUBLE_EQ(waveform.startTime, 0.5);
    ASSERT_EQ(waveform.bucketCount(), 3u);  // 480 + 480 + 40
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(waveform.peaks[i], 0.8f);
        EXPECT_NEAR(waveform.rms[i], std::sqrt((0.36 + 0.64) / 2), 1e-6);
    }
}

TEST(WaveformBucketAccumulator, StartTimeIsZeroForANegativeOrUnknownFirstTime) {
    // A negative, NaN or infinite first time all give a start time of 0 and still one bucket of
    // samples.
    for (double time : {-0.25, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        WaveformBucketAccumulator accumulator(0.01);
        const auto samples = constant(480, 1, 0.1f);
        accumulator.add(samples.data(), 480, 1, 48000, time);
        const AudioWaveform waveform = accumulator.finish();
        EXPECT_EQ(waveform.startTime, 0.0);
        EXPECT_EQ(waveform.bucketCount(), 1u);
    }
}

TEST(WaveformBucketAccumulator, ADamagedTimeJumpOfMoreThanADayIsNotFilled) {
    WaveformBucketAccumulator accumulator(0.01);
    const auto samples = constant(480, 1, 0.1f);
    accumulator.add(samples.data(), 480, 1, 48000, 0.0);
    // A jump to 1e12 s adds no silent buckets; the two blocks yield only their own two buckets.
    accumulator.add(samples.data(), 480, 1, 48000, 1e12);
    EXPECT_EQ(accumulator.finish().bucketCount(), 2u);
}

TEST(WaveformBucketAccumulator, NothingFedGivesAnEmptyWaveform) {
    WaveformBucketAccumulator accumulator(0.01);
    const AudioWaveform waveform = accumulator.finish();
    // finish() with nothing added must equal the waveform built from 0.01, 0 and two empty lists.
    EXPECT_EQ(waveform, (AudioWaveform{0.01, 0, {}, {}}));
}

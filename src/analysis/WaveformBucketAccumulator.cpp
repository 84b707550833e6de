/*
 * Reduces a stream of float audio into buckets of fixed duration, each holding a peak and an RMS
 * level. The first accepted block fixes the bucket size in frames, the channel count and the start
 * time. Each later block is placed by its timestamp: a forward gap longer than one bucket (and no
 * more than the longest gap allowed) is filled with silence, and the samples then run through the
 * open bucket, which is closed each time it fills. finish() closes a partly filled bucket and
 * moves the waveform out, so it belongs after the last add().
 */
#include "analysis/WaveformBucketAccumulator.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

struct RunLevels {
    float peak = 0;
    double sumOfSquares = 0;
};

// The largest magnitude and the sum of squares of a run of samples, in eight
// independent lanes so that the compiler can keep them in vector registers.
RunLevels levelsOf(const float* samples, std::int64_t count) {
    constexpr int kLanes = 8;
    float peaks[kLanes] = {};
    double sums[kLanes] = {};
    std::int64_t i = 0;
    // Only whole groups of eight samples go through the lanes. The remainder is added to `result`
    // directly, and the lanes are merged into it afterwards. Squares are summed in double to limit
    // rounding on long runs.
    for (; i + kLanes <= count; i += kLanes) {
        for (int k = 0; k < kLanes; ++k) {
            const float v = samples[i + k];
            const float magnitude = std::fabs(v);
            // A NaN magnitude compares false here and leaves the peak unchanged.
            peaks[k] = magnitude > peaks[k] ? magnitude : peaks[k];
            sums[k] += static_cast<double>(v) * static_cast<double>(v);
        }
    }
    RunLevels result;
    for (; i < count; ++i) {
        const float v = samples[i];
        const float magnitude = std::fabs(v);
        result.peak = magnitude > result.peak ? magnitude : result.peak;
        result.sumOfSquares += static_cast<double>(v) * static_cast<double>(v);
    }
    for (int k = 0; k < kLanes; ++k) {
        result.peak = peaks[k] > result.peak ? peaks[k] : result.peak;
        result.sumOfSquares += sums[k];
    }
    return result;
}

}  // namespace

WaveformBucketAccumulator::WaveformBucketAccumulator(double bucketDuration) {
    m_waveform.bucketDuration = bucketDuration;
}

void WaveformBucketAccumulator::add(const AudioBlock& block) {
    // Blocks that are not Float32, or that are invalid, are ignored without any effect.
    if (block.format != SampleFormat::Float32 || !block.isValid())
        return;
    add(reinterpret_cast<const float*>(block.data), block.frameCount, block.channels, block.sampleRate,
        static_cast<double>(block.presentationTimeNs) / 1e9);
}

void WaveformBucketAccumulator::add(const float* samples, int frames, int channels, int sampleRate,
                                    double timeSeconds) {
    // The guard comes before the first-block setup, so a rejected call never fixes the bucket
    // size.
    if (!samples || frames <= 0 || channels <= 0 || sampleRate <= 0)
        return;
    if (!m_started) {
        m_started = true;
        // Example: 0.01 s at 48000 Hz gives 480 frames. The value is truncated, raised to at least
        // 1, capped at 1e12, and set to 1 when it is not finite.
        const double bucketFrames = std::trunc(m_waveform.bucketDuration * sampleRate);
        m_bucketFrames = std::isfinite(bucketFrames) ? std::max<std::int64_t>(1, static_cast<std::int64_t>(
                                                                                      std::min(bucketFrames, 1e12)))
                                                     : 1;
        // Later blocks are read with this channel count, even if their own count differs.
        m_channels = std::max(1, channels);
        // A start time that is negative or not finite becomes 0.
        m_waveform.startTime = std::isfinite(timeSeconds) && timeSeconds >= 0 ? timeSeconds : 0;
    }

    // This is the block's position in frames from the start. Example: a block at 1.0 s, with start
    // 0 and 48000 Hz, is expected at frame 48000.
    const double expected = std::round((timeSeconds - m_waveform.startTime) * sampleRate);
    // A jump of more than a day is a damaged timestamp, not a pause: filling
    // it would allocate buckets without bound, so its samples follow on.
    const double longestGapFrames = kLongestGapSeconds * sampleRate;
    // Backward jumps and gaps of up to one bucket are not filled: the samples simply continue at
    // m_position. Example: with 480-frame buckets, position 48000 and an expected frame of 48400,
    // the gap is 400 ≤ 480, so nothing is filled.
    if (std::isfinite(expected) && expected - static_cast<double>(m_position) <= longestGapFrames) {
        const auto expectedPosition = static_cast<std::int64_t>(expected);
        if (expectedPosition > m_position + m_bucketFrames) {
            addSilentFrames(expectedPosition - m_position);
            m_position = expectedPosition;
        }
    }

    // Frames as the first block's channel count sees them.
    const std::int64_t sampleCount = static_cast<std::int64_t>(frames) * channels;
    // Integer division drops any trailing partial frame. Example: if the first block was stereo, a
    // later mono block of 1001 frames is read as 500 stereo frames, and one sample is left out.
    const std::int64_t frameCount = sampleCount / m_channels;
    std::int64_t done = 0;
    while (done < frameCount) {
        // Each step takes no more than what fills the open bucket.
        const std::int64_t take = std::min(m_bucketFrames - m_openFrames, frameCount - done);
        const RunLevels levels = levelsOf(samples + done * m_channels, take * m_channels);
        m_openPeak = std::max(m_openPeak, levels.peak);
        m_openSumOfSquares += levels.sumOfSquares;
        m_openFrames += take;
        done += take;
        m_position += take;
        if (m_openFrames == m_bucketFrames)
            closeBucket();
    }
}

// Silence adds frames but no peak or energy. Example: with 480-frame buckets, 100 open frames and
// 1500 silent ones, the open bucket closes full, two silent buckets follow, and 160 frames stay
// open.
void WaveformBucketAccumulator::addSilentFrames(std::int64_t frames) {
    m_openFrames += frames;
    if (m_openFrames < m_bucketFrames)
        return;
    std::int64_t beyond = m_openFrames - m_bucketFrames;
    // The closing bucket is divided over its full frame count, so its samples' energy is spread
    // over the silent part as well.
    m_openFrames = m_bucketFrames;
    closeBucket();
    const std::int64_t silentBuckets = beyond / m_bucketFrames;
    m_waveform.peaks.insert(m_waveform.peaks.end(), static_cast<size_t>(silentBuckets), 0.0f);
    m_waveform.rms.insert(m_waveform.rms.end(), static_cast<size_t>(silentBuckets), 0.0f);
    m_openFrames = beyond % m_bucketFrames;
}

void WaveformBucketAccumulator::closeBucket() {
    // Each caller closes only when m_openFrames is at least 1, so `count` is never zero here.
    const double count = static_cast<double>(m_openFrames) * m_channels;
    m_waveform.peaks.push_back(m_openPeak);
    m_waveform.rms.push_back(static_cast<float>(std::sqrt(m_openSumOfSquares / count)));
    m_openFrames = 0;
    m_openPeak = 0;
    m_openSumOfSquares = 0;
}

AudioWaveform WaveformBucketAccumulator::finish() {
    // A partly filled last bucket has its RMS taken over only the frames it holds.
    if (m_openFrames >= 1)
        closeBucket();
    m_waveform.matchRmsToPeaks();
    // The waveform is moved out, so m_waveform afterwards holds moved-from vectors.
    return std::move(m_waveform);
}

}  // namespace rendivo

#pragma once

#include "model/AudioWaveform.h"
#include "platform/MediaSample.h"

#include <cstdint>

namespace rendivo {

// Turns interleaved float audio into the buckets of an AudioWaveform. Fed
// block by block with each block's time; the first block fixes the frames per
// bucket (bucket duration × its rate, at least 1), the channel count and the
// start time.
//
// A block that begins more than one bucket after where the previous one
// ended leaves a gap: it is filled with silent frames (whole silent buckets,
// the remainder counted into the bucket the next samples fill). A smaller
// gap or an overlap is ignored and the samples follow on directly.
class WaveformBucketAccumulator {
public:
    // A larger jump in the block times is taken for damage and ignored.
    static constexpr double kLongestGapSeconds = 24 * 3600;

    explicit WaveformBucketAccumulator(double bucketDuration);

    // Adds `frames` frames of `channels` interleaved floats at `sampleRate`,
    // the first at `timeSeconds`.
    void add(const float* samples, int frames, int channels, int sampleRate, double timeSeconds);
    // The same for a Float32 block; a block in another format is skipped.
    void add(const AudioBlock& block);

    // The waveform with the open bucket closed. The accumulator is spent.
    AudioWaveform finish();

private:
    void closeBucket();
    void addSilentFrames(std::int64_t frames);

    AudioWaveform m_waveform;
    bool m_started = false;
    std::int64_t m_bucketFrames = 1;  // B
    int m_channels = 1;               // C
    std::int64_t m_position = 0;      // P: frames placed so far, gaps included
    std::int64_t m_openFrames = 0;    // V: frames in the open bucket
    float m_openPeak = 0;
    double m_openSumOfSquares = 0;
};

}  // namespace rendivo

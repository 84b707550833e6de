#pragma once

#include <cstddef>
#include <vector>

namespace rendivo {

// The level summary of one audio file: the linear peak and RMS of every
// bucket. `peaks` and `rms` have one value per bucket each.
struct AudioWaveform {
    double bucketDuration = 0.01;  // seconds covered by one bucket
    double startTime = 0;          // seconds of the first bucket
    std::vector<float> peaks;      // largest magnitude per bucket (1.0 = full scale)
    std::vector<float> rms;        // root mean square per bucket

    size_t bucketCount() const { return peaks.size(); }

    bool operator==(const AudioWaveform&) const = default;

    // Level floor in dB, given to silent buckets.
    static constexpr double kSilentDB = -120;

    // 20·log10(level) in double precision per level, or −120 for a level
    // that is ≤ 0 or NaN. Same length as the input.
    static std::vector<double> levelsDB(const std::vector<float>& levels);
};

}  // namespace rendivo

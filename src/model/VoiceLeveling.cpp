#include "model/VoiceLeveling.h"

#include "model/AudioGain.h"
#include "model/SpeechRegions.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace rendivo::VoiceLeveling {

std::optional<Measurement> measure(const AudioWaveform& waveform) {
    // The two lists should be equally long; never read past the shorter.
    const size_t n = std::min(waveform.peaks.size(), waveform.rms.size());
    const double b = waveform.bucketDuration;
    if (n == 0 || !std::isfinite(b) || !(b > 0))
        return std::nullopt;

    const std::vector<float> rms(waveform.rms.begin(), waveform.rms.begin() + std::ptrdiff_t(n));
    const std::vector<TimeRange> regions =
        SpeechRegions::detect(AudioWaveform::levelsDB(rms), b, SpeechRegions::kMergeGap, SpeechRegions::kShortestRegion);

    const float* q = waveform.rms.data();
    const float* p = waveform.peaks.data();
    double sumSquares = 0;
    float peak = 0;
    size_t count = 0;
    for (const TimeRange& region : regions) {
        // Speech regions count from the first bucket, so they index the
        // buckets directly; the waveform's start time must not be taken off
        // again (that would skip every region of a waveform that starts late).
        const double first = std::floor(region.lower / b);
        if (!(first >= 0) || first >= double(n))
            continue;
        const double last = std::min(std::ceil(region.upper / b), double(n));
        const size_t i0 = size_t(first);
        const size_t i1 = last > first ? size_t(last) : i0;
        if (i1 == i0)
            continue;
        // Plain loops over contiguous floats: a sum of squares and a maximum.
        for (size_t k = i0; k < i1; ++k)
            sumSquares += double(q[k]) * double(q[k]);
        for (size_t k = i0; k < i1; ++k)
            peak = std::max(peak, p[k]);
        count += i1 - i0;
    }
    if (count == 0 || !(sumSquares > 0))
        return std::nullopt;

    const double speech = 10 * std::log10(sumSquares / double(count));
    const double peakDB = peak > 0 ? std::max(20 * std::log10(double(peak)), audio::kFloorDB) : audio::kFloorDB;
    const double g = std::min(kPeakCeilingDB - peakDB, kTargetSpeechDB - speech);
    double suggested = -12;
    if (g >= -12)
        suggested = std::round(std::min(g, 12.0) * 10) / 10;  // std::round: halves away from zero
    return Measurement{speech, peakDB, suggested};
}

}  // namespace rendivo::VoiceLeveling

/*
 * Computes the release step and runs the per-sample gain loop of the limiter.
 */
#include "capture/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace rendivo {

float PeakLimiter::releaseCoefficientFor(float sampleRate, float releaseSeconds) {
    const float rate = std::max(sampleRate, 1.0f);
    return 1.0f - std::exp(-1.0f / (rate * releaseSeconds));
}

float PeakLimiter::process(std::span<float> samples) {
    float bufferPeak = 0.0f;
    for (float& x : samples) {
        const float a = std::fabs(x);
        // Argument order keeps the running peak when `a` is not a number.
        bufferPeak = std::max(bufferPeak, a);
        // With a ceiling of 0.891, a sample of 2.0 targets a gain of 0.446. After the drop, the
        // gain climbs back by (1 − g) × releaseCoefficient per sample, capped at 1.
        const float target = (x != 0.0f && !std::isnan(x)) ? ceiling / a : 1.0f;
        const float g = std::min(target, gain);
        x = x * g;
        gain = std::min(1.0f, g + (1.0f - g) * releaseCoefficient);
    }
    return bufferPeak;
}

}  // namespace rendivo

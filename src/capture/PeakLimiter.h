#pragma once

#include <span>

namespace rendivo {

// A brick-wall peak limiter for microphone samples: an instant attack that
// pulls every sample down to `ceiling`, and an exponential release that lets
// the gain recover towards 1 with the time constant `releaseSeconds`. The gain
// carries over from sample to sample and from buffer to buffer, so one limiter
// serves one take. A plain value; not thread-safe (used on one capture queue).
struct PeakLimiter {
    // −1 dB of full scale: 10^(−1/20).
    static constexpr float kDefaultCeiling = 0.8912509f;
    static constexpr float kDefaultReleaseSeconds = 0.12f;
    // 1 − e^(−1 / (48000 × 0.12)), the release step at 48 kHz in single precision.
    static constexpr float kDefaultReleaseCoefficient = 0.00017356873f;

    float ceiling = kDefaultCeiling;
    float releaseSeconds = kDefaultReleaseSeconds;
    float gain = 1.0f;
    float releaseCoefficient = kDefaultReleaseCoefficient;

    // The per-sample release step for `sampleRate` (single precision; a rate
    // below 1 counts as 1).
    static float releaseCoefficientFor(float sampleRate, float releaseSeconds);

    // Limits `samples` in place and answers the largest incoming magnitude
    // (0 for an empty span). A zero or not-a-number sample asks for no reduction.
    float process(std::span<float> samples);
};

}  // namespace rendivo

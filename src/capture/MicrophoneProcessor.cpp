#include "capture/MicrophoneProcessor.h"

#include "platform/MediaSample.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace rendivo {

std::optional<MicrophoneProcessor::Levels> MicrophoneProcessor::process(AudioBlock& block) {
    if (block.format != SampleFormat::Float32 || !block.hasFormat())
        return std::nullopt;

    const auto rate = static_cast<float>(block.sampleRate);
    if (rate != sampleRate) {
        sampleRate = rate;
        limiter.releaseCoefficient = PeakLimiter::releaseCoefficientFor(rate, limiter.releaseSeconds);
    }
    if (block.data == nullptr || block.frameCount <= 0)
        return Levels{};

    // Interleaved audio is one buffer: every channel's samples in one run.
    const std::span<float> samples(reinterpret_cast<float*>(block.data), block.byteCount() / sizeof(float));

    // A sample that is not a finite number would make the AAC encoder refuse
    // the block and fail the whole track: it is written as silence.
    for (float& x : samples)
        if (!std::isfinite(x))
            x = 0.0f;

    // Sum of squares before limiting; double so long blocks keep their precision.
    double sumOfSquares = 0;
    for (const float x : samples)
        sumOfSquares += static_cast<double>(x) * static_cast<double>(x);

    Levels levels;
    if (limiterEnabled) {
        levels.peak = limiter.process(samples);
        levels.clipped = levels.peak > limiter.ceiling;
    } else {
        for (const float x : samples)
            levels.peak = std::max(levels.peak, std::fabs(x));
    }
    levels.rms = samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(samples.size())));
    return levels;
}

}  // namespace rendivo

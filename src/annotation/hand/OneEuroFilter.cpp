/*
 * Runs one step of the 1€ filter. The step's dt sets a smoothing factor; the derivative is
 * smoothed at its own cutoff; the value's cutoff then rises with the speed times beta, so fast
 * motion is smoothed less.
 */
#include "annotation/hand/OneEuroFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rendivo {

namespace {

// Bounds dt so that two frames stamped almost together cannot give a huge
// derivative.
constexpr double kShortestStepSeconds = 1.0 / 240.0;

double smoothingFactor(double cutoffHz, double dt) {
    // Example: a 1 Hz cutoff at 30 fps gives tau ≈ 0.159 and alpha ≈ 1 / (1 + 4.77) ≈ 0.17.
    const double tau = 1.0 / (2 * std::numbers::pi * cutoffHz);
    return 1.0 / (1.0 + tau / dt);
}

}  // namespace

double OneEuroFilter::filter(double value, double time) {
    // On the first value, or a time that does not move forward, the value passes unchanged. The
    // derivative is kept, and the stored time is replaced.
    if (previous && previousTime && time > *previousTime) {
        const double dt = std::max(time - *previousTime, kShortestStepSeconds);
        const double derivativeAlpha = smoothingFactor(derivativeCutoff, dt);
        const double derivative =
            (1 - derivativeAlpha) * previousDerivative + derivativeAlpha * (value - *previous) / dt;
        const double cutoff = minCutoff + beta * std::abs(derivative);
        const double alpha = smoothingFactor(cutoff, dt);
        const double smoothed = alpha * value + (1 - alpha) * *previous;
        previous = smoothed;
        previousDerivative = derivative;
        previousTime = time;
        return smoothed;
    }
    previous = value;
    previousTime = time;
    return value;
}

void OneEuroFilter::reset() {
    previous.reset();
    previousTime.reset();
    previousDerivative = 0;
}

}  // namespace rendivo

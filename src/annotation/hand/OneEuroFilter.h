#pragma once

#include <optional>

namespace rendivo {

// The 1€ filter (Casiez, Roussel and Vogel): smooths a noisy signal hard
// while it moves slowly and follows it closely when it moves fast, which
// keeps a still pointer steady without making a quick stroke lag.
struct OneEuroFilter {
    double minCutoff = 1.0;        // Hz
    double beta = 0.0;
    double derivativeCutoff = 1.0;  // Hz
    std::optional<double> previous;
    double previousDerivative = 0;
    std::optional<double> previousTime;  // seconds

    static OneEuroFilter withSettings(double minCutoff, double beta, double derivativeCutoff) {
        OneEuroFilter f;
        f.minCutoff = minCutoff;
        f.beta = beta;
        f.derivativeCutoff = derivativeCutoff;
        return f;
    }

    double filter(double value, double time);
    // Forgets the past: the next value passes unsmoothed.
    void reset();
};

// One filter per axis of a pointer.
struct PointFilter {
    OneEuroFilter x;
    OneEuroFilter y;

    void reset() {
        x.reset();
        y.reset();
    }
};

}  // namespace rendivo

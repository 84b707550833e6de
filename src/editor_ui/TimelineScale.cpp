/*
 * Builds the timeline's time axis from the view width, the project duration and the side padding,
 * and derives from it the spacing and times of the ruler's ticks.
 */
#include "editor_ui/TimelineScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rendivo {

namespace {

// Candidate tick spacings in seconds, tried from the smallest up.
constexpr std::array kRulerSteps{1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0};

}  // namespace

TimelineScale TimelineScale::make(double viewWidth, double projectDuration, double sidePadding) {
    TimelineScale scale;
    const double width = viewWidth - 2 * sidePadding;
    scale.width = width >= kMinimumWidth ? width : kMinimumWidth;  // NaN too
    scale.duration = projectDuration >= kMinimumDuration && std::isfinite(projectDuration) ? projectDuration
                                                                                            : kMinimumDuration;
    scale.sidePadding = sidePadding;
    return scale;
}

double TimelineScale::rulerStep() const {
    // Picks the first step that spans at least kMinimumStepWidth px. For 600 s on a 700 px axis,
    // the steps 1 to 30 give at most 35 px, and 60 gives exactly 70 px, so 60 is chosen.
    for (double step : kRulerSteps)
        if (step / duration * width >= kMinimumStepWidth)
            return step;
    return kFallbackStep;
}

std::vector<double> TimelineScale::rulerTicks() const {
    const double step = rulerStep();
    const auto last = static_cast<long long>(std::floor(duration / step));
    std::vector<double> ticks;
    ticks.reserve(std::size_t(last + 1));
    // The second test drops a last tick whose product lands just past the duration through
    // floating-point rounding.
    for (long long k = 0; k <= last && double(k) * step <= duration; ++k)
        ticks.push_back(double(k) * step);
    return ticks;
}

}  // namespace rendivo

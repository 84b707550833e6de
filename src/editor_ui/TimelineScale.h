#pragma once

#include <vector>

namespace rendivo {

// The time axis of the editor timeline and its audio lanes: recording
// seconds from side to side of the view, removed ranges kept in place.
// Computed afresh from the view's width and the project's duration at every
// layout. Neither mapping clamps: times outside the recording land outside
// the band, where the band's clip or the marker's own position handles them.
struct TimelineScale {
    static constexpr double kMinimumWidth = 1;
    static constexpr double kMinimumDuration = 0.001;
    // The narrowest step whose label column still has room.
    static constexpr double kMinimumStepWidth = 70;
    static constexpr double kFallbackStep = 600;

    double width = kMinimumWidth;
    double duration = kMinimumDuration;
    double sidePadding = 0;

    // A view too narrow for its padding still gets an axis of width 1, and a
    // recording of zero, negative or unknown length 1 ms, so that every time
    // maps to a finite x.
    static TimelineScale make(double viewWidth, double projectDuration, double sidePadding);

    double x(double time) const { return time / duration * width + sidePadding; }
    double time(double x) const { return (x - sidePadding) / width * duration; }

    // Seconds between two ruler ticks.
    double rulerStep() const;
    // k × step for k = 0 … while not after the duration.
    std::vector<double> rulerTicks() const;

    bool operator==(const TimelineScale&) const = default;
};

}  // namespace rendivo

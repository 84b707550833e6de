#pragma once

namespace rendivo {

// Thumb-to-index pinch with hysteresis: the pinch closes below the lower
// ratio and opens only above the upper one, so a ratio wavering between
// the two neither starts nor ends a stroke.
struct PinchDetector {
    double onThreshold = 0.42;
    double offThreshold = 0.62;
    bool isPinched = false;
};

}  // namespace rendivo

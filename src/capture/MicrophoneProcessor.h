#pragma once

#include "capture/PeakLimiter.h"

#include <optional>

namespace rendivo {

struct AudioBlock;

// Measures every microphone block (peak and RMS of the samples as they
// arrived) and, when `limiterEnabled`, runs the peak limiter over them in
// place before the block is written. A plain value used on the microphone
// queue only, one block at a time.
struct MicrophoneProcessor {
    struct Levels {
        float peak = 0;   // largest incoming magnitude, linear (1 = full scale)
        float rms = 0;    // root mean square of all incoming samples, linear
        bool clipped = false;  // the limiter was on and a sample exceeded its ceiling
    };

    PeakLimiter limiter;
    float sampleRate = 0;  // rate for which the limiter's release was last computed
    bool limiterEnabled = true;

    // Levels of `block`, limiting its samples in place when enabled. Only
    // 32-bit float PCM is handled: any other block is left untouched and
    // gives no result. Samples that are not finite numbers become 0 first.
    std::optional<Levels> process(AudioBlock& block);
};

}  // namespace rendivo

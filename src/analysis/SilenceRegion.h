#pragma once

namespace rendivo {

// One stretch of a recording in which nobody speaks, in seconds from the
// start of the audio file (the take's media time). Every region produced by
// silence detection has end > start; lists of them are ascending and never
// overlap.
struct SilenceRegion {
    double start = 0;
    double end = 0;

    friend bool operator==(const SilenceRegion&, const SilenceRegion&) = default;
};

}  // namespace rendivo

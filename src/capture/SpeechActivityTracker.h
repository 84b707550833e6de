#pragma once

#include <optional>
#include <vector>

namespace rendivo {

// Follows the RMS level of microphone buffers and records the media times at
// which speech resumes after a pause of at least `minimumSilence`; a retake
// marker looks back to these boundaries. A plain value; the microphone
// service updates and reads it under its own state lock.
struct SpeechActivityTracker {
    static constexpr std::size_t kMaximumBoundaries = 500;

    float silenceThresholdDB = -45.0f;
    double minimumSilence = 0.6;
    // Oldest first; only the newest kMaximumBoundaries are kept.
    std::vector<double> boundaries;
    std::optional<double> silenceStart;
    bool inSpeech = false;

    // `level` is linear RMS (1 = full scale), `time` media seconds. A level
    // exactly at the threshold counts as speech; zero, negative and
    // not-a-number levels count as silence.
    void update(float level, double time);
};

}  // namespace rendivo

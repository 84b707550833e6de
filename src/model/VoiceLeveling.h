#pragma once

#include "model/AudioWaveform.h"

#include <optional>

namespace rendivo {

// Suggests a microphone gain from a waveform of the voice: the gain that
// brings the average speech level to −20 dB, unless that would lift the
// loudest speech peak above −1 dB.
namespace VoiceLeveling {

struct Measurement {
    double speechDB = 0;
    double peakDB = 0;
    double suggestedGainDB = 0;  // −12…+12, in steps of 0.1 dB
    bool operator==(const Measurement&) const = default;
};

inline constexpr double kTargetSpeechDB = -20;
inline constexpr double kPeakCeilingDB = -1;

// Nothing when the waveform has no buckets, the speech covers no bucket or
// the covered buckets hold no energy.
std::optional<Measurement> measure(const AudioWaveform& waveform);

}  // namespace VoiceLeveling

}  // namespace rendivo

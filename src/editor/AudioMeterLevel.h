#pragma once

#include "model/AudioTrack.h"
#include "model/AudioWaveform.h"
#include "render/AudioMixPlan.h"

#include <map>
#include <optional>
#include <span>

namespace rendivo {

// One level meter reading in dBFS; both levels are at least −72.
struct AudioMeterLevel {
    double rmsDB = -72;
    double peakDB = -72;
    bool muted = false;
    bool clipping = false;

    bool operator==(const AudioMeterLevel&) const = default;
};

// The readings at one time: one per track that has a waveform, and the master.
struct AudioMeterReadings {
    std::optional<AudioMeterLevel> microphone;
    std::optional<AudioMeterLevel> systemAudio;
    AudioMeterLevel master;

    bool operator==(const AudioMeterReadings&) const = default;
};

// A recorded peak at or above this lights a track's clipping mark.
inline constexpr float kMeterClipPeak = 0.985f;

// The meters at `time` (seconds of the recording) for the tracks the
// composition holds, from the plan's gain curves and one waveform bucket per
// track. A track's clipping mark compares the recorded peak, before any
// gain; the master's peak is the sum of the track peaks, an upper bound of
// the mixed peak. Without a plan no track reads and the master is silent.
AudioMeterReadings meterLevels(const std::optional<AudioMixPlan>& plan, std::span<const AudioTrack> available,
                               const std::map<AudioTrack, AudioWaveform>& waveforms, double time);

}  // namespace rendivo

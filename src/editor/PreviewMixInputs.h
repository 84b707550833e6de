#pragma once

#include "model/AudioSettings.h"
#include "model/AudioTrack.h"
#include "model/AudioWaveform.h"
#include "render/AudioMixPlan.h"
#include "render/BuiltComposition.h"

#include <map>
#include <optional>
#include <vector>

namespace rendivo {

// The audio tracks a built composition holds, microphone first; none
// without a composition.
std::vector<AudioTrack> availableAudioTracks(const BuiltComposition* built);

// What the preview's mix plan is computed from: the audio edit, the built
// composition's cuts and tracks, the loaded waveforms and the solo track.
// None without a composition.
std::optional<AudioMixInputs> previewMixInputs(const AudioSettings& settings, const BuiltComposition* built,
                                               const std::map<AudioTrack, AudioWaveform>& waveforms,
                                               std::optional<AudioTrack> solo);

}  // namespace rendivo

/*
 * Gathers from a built composition what the preview's audio mix needs. Both functions give nothing
 * without a composition.
 */
#include "editor/PreviewMixInputs.h"

namespace rendivo {

std::vector<AudioTrack> availableAudioTracks(const BuiltComposition* built) {
    std::vector<AudioTrack> tracks;
    if (!built)
        return tracks;
    // A track counts only when its track ID is set. The order is microphone, then system audio.
    if (built->microphoneTrackID)
        tracks.push_back(AudioTrack::microphone);
    if (built->systemAudioTrackID)
        tracks.push_back(AudioTrack::systemAudio);
    return tracks;
}

std::optional<AudioMixInputs> previewMixInputs(const AudioSettings& settings, const BuiltComposition* built,
                                               const std::map<AudioTrack, AudioWaveform>& waveforms,
                                               std::optional<AudioTrack> solo) {
    if (!built)
        return std::nullopt;
    AudioMixInputs inputs;
    inputs.settings = settings;
    inputs.timeline = built->timeline;
    const std::vector<AudioTrack> available = availableAudioTracks(built);
    inputs.available = std::set<AudioTrack>(available.begin(), available.end());
    // The waveforms and the solo track are passed on as given, without filtering against the
    // available tracks.
    inputs.waveforms = waveforms;
    inputs.solo = solo;
    return inputs;
}

}  // namespace rendivo

#pragma once

#include "model/Json.h"

#include <array>

namespace rendivo {

// The two audio tracks of a take whose gain can be edited.
enum class AudioTrack { microphone, systemAudio };

inline constexpr std::array<AudioTrack, 2> allAudioTracks{AudioTrack::microphone, AudioTrack::systemAudio};

namespace json {
template <>
struct EnumNames<AudioTrack> {
    static constexpr std::array<std::pair<AudioTrack, std::string_view>, 2> values{{
        {AudioTrack::microphone, "microphone"},
        {AudioTrack::systemAudio, "systemAudio"},
    }};
};
}  // namespace json

}  // namespace rendivo

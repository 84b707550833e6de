#pragma once

// The two audio tracks by the short names the audio tests use.

#include "model/AudioTrack.h"

namespace rendivo::test {

inline constexpr AudioTrack mic = AudioTrack::microphone;
inline constexpr AudioTrack sys = AudioTrack::systemAudio;

}  // namespace rendivo::test

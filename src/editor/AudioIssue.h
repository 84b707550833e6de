#pragma once

#include "model/AudioTrack.h"

namespace rendivo {

// One clipped stretch of one audio track, in seconds of the recording.
struct AudioIssue {
    AudioTrack track = AudioTrack::microphone;
    double start = 0;
    double end = 0;

    bool operator==(const AudioIssue&) const = default;
};

}  // namespace rendivo

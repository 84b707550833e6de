#pragma once

#include "model/AudioTrack.h"
#include "model/AudioWaveform.h"

#include <QString>

#include <map>
#include <vector>

namespace rendivo {

// One clipped stretch of one audio track, in seconds of the recording
// (start < end). A plain value.
struct AudioIssue {
    AudioTrack track = AudioTrack::microphone;
    double start = 0;
    double end = 0;

    // "<track>-<start × 100 truncated toward zero>", e.g. "microphone-1234".
    QString id() const;
    // "Mic clipped around 1:05" / "System clipped around …".
    QString summary() const;

    bool operator==(const AudioIssue&) const = default;
};

// A recorded peak at or above this counts as clipped in the microphone /
// system audio; a run needs this many clipped buckets to be reported.
inline constexpr float kMicrophoneClipThreshold = 0.97f;
inline constexpr int kMicrophoneClipBuckets = 3;
inline constexpr float kSystemAudioClipThreshold = 0.995f;
inline constexpr int kSystemAudioClipBuckets = 10;
// Clipped buckets up to this far apart belong to one run.
inline constexpr double kClipJoinSeconds = 1.0;

// The clipped runs of each waveform, sorted by start (stable: at equal
// starts the microphone's come first).
std::vector<AudioIssue> clippingIssues(const std::map<AudioTrack, AudioWaveform>& waveforms);

}  // namespace rendivo

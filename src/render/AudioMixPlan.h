#pragma once

#include "analysis/AudioWaveformLoader.h"
#include "model/AudioEnvelope.h"
#include "model/AudioSettings.h"
#include "model/AudioTrack.h"
#include "model/AudioWaveform.h"
#include "model/CutTimeline.h"
#include "model/RecordingProject.h"
#include "model/TimeRange.h"
#include "render/AudioMix.h"
#include "render/BuiltComposition.h"
#include "storage/ProjectPackage.h"

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace rendivo {

// What an audio mix plan is computed from.
struct AudioMixInputs {
    AudioSettings settings;
    CutTimeline timeline;
    std::set<AudioTrack> available;               // the audio tracks the composition holds
    std::map<AudioTrack, AudioWaveform> waveforms;  // those that could be loaded
    std::optional<AudioTrack> solo;               // the track listened to alone

    bool operator==(const AudioMixInputs&) const = default;
};

// The audio edit of a project turned into one gain curve per audio track: in
// recording time (the source envelope) and in edited time with the master
// gain and a safety trim (the output envelope). The system audio ducks under
// the speech found in the microphone waveform, and the trim keeps the
// predicted peak of the mix at −1 dBFS. Pure values; `compute` and
// `makeAudioMix` run on the caller's thread, `build` awaits two waveform
// loads. Equal inputs give equal plans (doubles compared exactly), so a
// caller may keep its plan when a recomputation gives an equal one.
struct AudioMixPlan {
    static constexpr double kCeilingDB = -1;
    static constexpr double kPeakStepSeconds = 0.01;
    static constexpr double kMaxRampStepDB = 2;
    static constexpr double kShortestRampSeconds = 0.01;

    struct Track {
        AudioTrack track = AudioTrack::microphone;
        AudioEnvelope sourceEnvelope;  // recording time, without master gain and trim
        AudioEnvelope outputEnvelope;  // edited time, master gain and trim included
        bool muted = false;
        bool operator==(const Track&) const = default;
    };

    std::map<AudioTrack, Track> tracks;  // one per available track
    CutTimeline timeline;
    double masterGainDB = 0;
    double safetyTrimDB = 0;                // ≤ 0
    std::optional<double> predictedPeakDB;  // none when no track is audible
    AudioEnvelope duckingEnvelope;
    std::vector<TimeRange> speechRegions;  // media time of the microphone file

    bool operator==(const AudioMixPlan&) const = default;

    static AudioMixPlan compute(const AudioMixInputs& inputs);

    // The plan of an export: the waveforms of the composition's audio tracks
    // loaded one after the other, no solo. The arguments are read before the
    // first suspension.
    static QCoro::Task<AudioMixPlan> build(const RecordingProject& project, const ProjectPackage& package,
                                           const BuiltComposition& built, const AudioWaveformLoader& loader);
    static AudioMixPlan buildBlocking(const RecordingProject& project, const ProjectPackage& package,
                                      const BuiltComposition& built, const AudioWaveformLoader& loader);

    // The volume settings for every audio track of the composition; none when
    // it has no audio track.
    static std::optional<AudioMix> makeAudioMix(const AudioMixPlan& plan, const BuiltComposition& built);
};

}  // namespace rendivo

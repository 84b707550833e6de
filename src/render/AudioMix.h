#pragma once

#include "platform/MediaSample.h"

#include <cstdint>
#include <vector>

namespace rendivo {

// The volume instructions that a player item or an export applies to the
// audio tracks of a composition. Per track a list of settings in time order,
// each either a constant volume from a time on or a linear ramp between two
// volumes over a time range. Meaning, for the mixer: a track's volume is 1.0
// before its first setting, linear inside a ramp, and the last value reached
// after it; a track without parameters plays at 1.0.
struct AudioMix {
    static constexpr std::int32_t kTimescale = 48000;

    struct VolumeSetting {
        MediaTime start{0, kTimescale};
        MediaTime end{0, kTimescale};  // equal to start for a constant volume
        float startVolume = 1;
        float endVolume = 1;

        bool isRamp() const { return end > start; }
        bool operator==(const VolumeSetting&) const = default;
    };

    struct InputParameters {
        std::int32_t trackID = 0;
        std::vector<VolumeSetting> settings;
        bool operator==(const InputParameters&) const = default;
    };

    std::vector<InputParameters> inputParameters;

    // The linear volume of a track at a composition time.
    float volume(std::int32_t trackID, MediaTime time) const;

    bool operator==(const AudioMix&) const = default;
};

}  // namespace rendivo

/*
 * Finds a track's volume from the last setting that starts at or before the time, reading a
 * constant value or interpolating inside a ramp.
 */
#include "render/AudioMix.h"

namespace rendivo {

float AudioMix::volume(std::int32_t trackID, MediaTime time) const {
    for (const InputParameters& input : inputParameters) {
        if (input.trackID != trackID)
            continue;
        const VolumeSetting* current = nullptr;
        for (const VolumeSetting& setting : input.settings) {
            // Relies on time order: the last setting at or before `time` wins.
            if (setting.start <= time)
                current = &setting;
        }
        if (!current)
            return 1.0f;
        if (!current->isRamp() || time >= current->end)
            return current->endVolume;
        // Example: a ramp from 1.0 to 0.0 over 1–3 s at 2 s gives a fraction of 0.5, so the volume
        // is 0.5.
        const double fraction = (time.seconds() - current->start.seconds()) /
                                (current->end.seconds() - current->start.seconds());
        return static_cast<float>(current->startVolume + (current->endVolume - current->startVolume) * fraction);
    }
    return 1.0f;
}

}  // namespace rendivo

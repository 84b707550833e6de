#pragma once

#include <algorithm>
#include <cmath>

namespace rendivo::audio {

// Gains are decibels relative to unity. −72 dB stands for silence (linear 0
// at or below it) and +12 dB is the ceiling wherever a gain is clamped.
inline constexpr double kFloorDB = -72.0;
inline constexpr double kCeilingDB = 12.0;
inline constexpr double kMasterFloorDB = -12.0;
inline constexpr double kMasterCeilingDB = 12.0;

// Clamp into lower…upper; NaN reads as unity (0 dB).
inline double clampDB(double gainDB, double lower = kFloorDB, double upper = kCeilingDB) {
    if (std::isnan(gainDB))
        return 0;
    return std::clamp(gainDB, lower, upper);
}

// 10^(dB/20), and 0 at or below the floor.
inline double linearFromDB(double gainDB) { return gainDB <= kFloorDB ? 0.0 : std::pow(10.0, gainDB / 20.0); }

}  // namespace rendivo::audio

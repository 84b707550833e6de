#pragma once

#include "analysis/SilenceRegion.h"
#include "platform/AudioFileReader.h"

#include <QString>

#include <vector>

namespace rendivo {

// Finding the pauses of a recording: loudness levels of 20 ms windows, runs
// of windows below a threshold derived from the file's own level
// distribution, and the runs shrunk by a speech padding. Pure functions.
namespace SilenceDetection {

inline constexpr double kWindowSeconds = 0.02;
inline constexpr int kWindowsPerRead = 50;
inline constexpr double kLoudBridgeSeconds = 0.12;
inline constexpr double kEdgeTolerance = 0.05;
inline constexpr double kShortestPaddedRegion = 0.4;
// The header's frame count is trusted for the up-front reservation only up
// to the levels of a day; a larger claim reserves nothing and the list grows
// as it is read.
inline constexpr std::size_t kLargestReservedLevels = 24 * 3600 * 50;

struct Levels {
    std::vector<double> levels;  // dBFS per window, −120 for digital silence
    double window = kWindowSeconds;
};

}  // namespace SilenceDetection

// The level of every 20 ms window of the file's first audio stream, all
// channels counted equally. No levels for a file without audio. Throws the
// reader's Error when the file does not open or decoding fails.
SilenceDetection::Levels audioLevels(const AudioFileReader& reader, const QString& path);

// The quiet runs of at least `minimumSilence` seconds; loud blips of up to
// 0.12 s inside a run are bridged. `window` is the length of one level.
std::vector<SilenceRegion> detectSilences(const std::vector<double>& levels, double window, double minimumSilence,
                                          double sensitivity);

// Each region shrunk by `padding` on both sides (not at the file's start or
// end), dropped when shorter than max(0.4, minimumSilence − 2 × padding).
std::vector<SilenceRegion> padSilences(const std::vector<SilenceRegion>& regions, double minimumSilence,
                                       double padding, double duration);

}  // namespace rendivo

#pragma once

#include <vector>

namespace rendivo {

// A loudness threshold in dB derived from the distribution of `levelsDB`:
// the smallest of p15 + 6 + 14·sensitivity (sensitivity clamped to 0…1, NaN
// as 0), p95 − 12 and −25, where the percentiles are taken without
// interpolation over the levels above −119 dB. −60 when no level is above
// −119. Never fails.
double silenceThreshold(const std::vector<double>& levelsDB, double sensitivity);

}  // namespace rendivo

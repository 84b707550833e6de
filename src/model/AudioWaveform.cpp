#include "model/AudioWaveform.h"

#include <cmath>

namespace rendivo {

std::vector<double> AudioWaveform::levelsDB(const std::vector<float>& levels) {
    std::vector<double> out(levels.size());
    const float* in = levels.data();
    double* dst = out.data();
    const size_t n = levels.size();
    // A plain loop over contiguous floats; `v > 0` is false for NaN.
    for (size_t i = 0; i < n; ++i) {
        const double v = in[i];
        dst[i] = v > 0 ? 20.0 * std::log10(v) : kSilentDB;
    }
    return out;
}

}  // namespace rendivo

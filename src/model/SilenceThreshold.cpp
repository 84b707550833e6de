#include "model/SilenceThreshold.h"

#include <algorithm>
#include <cstddef>

namespace rendivo {

double silenceThreshold(const std::vector<double>& levelsDB, double sensitivity) {
    std::vector<double> counted;
    counted.reserve(levelsDB.size());
    for (double level : levelsDB)
        if (level > -119.0)  // NaN never counts
            counted.push_back(level);
    if (counted.empty())
        return -60.0;

    // Only two order statistics are needed: select them instead of sorting.
    const size_t m = counted.size();
    const size_t i15 = size_t(0.15 * double(m - 1));
    const size_t i95 = size_t(0.95 * double(m - 1));
    std::nth_element(counted.begin(), counted.begin() + std::ptrdiff_t(i95), counted.end());
    const double p95 = counted[i95];
    // Everything before i95 is ≤ p95, so p15 lies in that part.
    std::nth_element(counted.begin(), counted.begin() + std::ptrdiff_t(i15), counted.begin() + std::ptrdiff_t(i95) + 1);
    const double p15 = counted[i15];

    const double s = sensitivity >= 0 ? std::min(sensitivity, 1.0) : 0.0;
    return std::min({p15 + 6.0 + 14.0 * s, p95 - 12.0, -25.0});
}

}  // namespace rendivo

#pragma once

// Comparisons of ours against a peer measured side by side: each pair runs
// both, the side that goes first alternating from pair to pair, so that a
// machine that warms up or slows down weighs on both alike; the ratios of
// the pairs are reported as their least, median and largest.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace rendivo::bench {

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

// Runs `pairs` pairs of `ours` and `peer`, ours first in the even pairs and
// the peer first in the odd ones.
inline void runAlternated(int pairs, const std::function<void(int pair)>& ours,
                          const std::function<void(int pair)>& peer) {
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            ours(pair);
            peer(pair);
        } else {
            peer(pair);
            ours(pair);
        }
    }
}

// "0.41/0.43/0.47"
inline std::string spreadText(const Spread& spread, int decimals = 2) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f/%.*f/%.*f", decimals, spread.min, decimals, spread.median, decimals,
                  spread.max);
    return text;
}

}  // namespace rendivo::bench

#pragma once

// Sides of a comparison timed in alternated rounds: every round times each
// side once, for about the same wall time, and the order turns from round to
// round, so that no side always runs first (with a cold cache, or in the
// machine's quiet second) and a busy moment of the machine hits both sides.
// Ratios are taken round by round and printed as min/median/max beside
// their goal.
//
//   PairedRounds rounds(arguments);            // --rounds=N (at least 3), --seconds=S per side and round
//   const std::vector<Side> sides{{"ours", [&] { ... }}, {"peer", [&] { ... }}};
//   const auto times = rounds.run(sides);
//   rounds.printSides(sides, times);
//   printRatio("ours / peer", ratios(times[0], times[1]), "goal <= 1.2");

#include "BenchTools.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rendivo::bench {

// One side: `step` is the timed work; `between`, when set, runs after every
// step outside the timing (putting back what the step changed).
struct Side {
    std::string name;
    std::function<void()> step;
    std::function<void()> between = {};
};

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[(values.size() - 1) / 2], values.back()};
}

// a[i] / b[i], round by round.
inline std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        out.push_back(a[i] / b[i]);
    return out;
}

inline void printRatio(const char* what, const std::vector<double>& values, const char* goal) {
    const Spread s = spreadOf(values);
    std::printf("%-44s %.3f/%.3f/%.3f  (%s)\n", what, s.min, s.median, s.max, goal);
}

class PairedRounds {
public:
    explicit PairedRounds(const QStringList& arguments)
        : m_rounds(std::max(3, argument(arguments, QStringLiteral("--rounds"), QStringLiteral("5")).toInt())),
          m_seconds(argument(arguments, QStringLiteral("--seconds"), QStringLiteral("1")).toDouble()) {}

    int rounds() const { return m_rounds; }

    // Each side's mean milliseconds per step, one value per round.
    std::vector<std::vector<double>> run(const std::vector<Side>& sides) const {
        std::vector<std::vector<double>> times(sides.size());
        for (int round = 0; round < m_rounds; ++round)
            for (std::size_t k = 0; k < sides.size(); ++k) {
                const std::size_t i = (k + std::size_t(round)) % sides.size();
                times[i].push_back(meanStepMs(sides[i]));
            }
        return times;
    }

    // Min/median/max of each side's milliseconds per step.
    void printSides(const std::vector<Side>& sides, const std::vector<std::vector<double>>& times) const {
        std::printf("%d alternated rounds, about %.1f s per side and round; ms per step, min/median/max:\n",
                    m_rounds, m_seconds);
        for (std::size_t i = 0; i < times.size(); ++i) {
            const Spread s = spreadOf(times[i]);
            std::printf("  %-40s %.4f/%.4f/%.4f\n", sides[i].name.c_str(), s.min, s.median, s.max);
        }
    }

private:
    double meanStepMs(const Side& side) const {
        // One step first, untimed: what a side leaves in the caches is the
        // same for every round, whichever side ran before.
        side.step();
        if (side.between)
            side.between();
        double timed = 0;
        int steps = 0;
        const auto roundStart = Clock::now();
        while (steps < 3 || millisecondsSince(roundStart) < m_seconds * 1000) {
            const auto start = Clock::now();
            side.step();
            timed += millisecondsSince(start);
            ++steps;
            if (side.between)
                side.between();
        }
        return timed / steps;
    }

    int m_rounds;
    double m_seconds;
};

}  // namespace rendivo::bench

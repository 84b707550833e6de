/*
 * Tests DuckingSettings::envelope, which turns regions into gain points in dB. Each region gets a
 * ramp from 0 dB down to the amount ending where the region starts, a hold to its end, and a ramp
 * back up after it. Points are clamped to the recording and merged where ramps meet. Disabled
 * settings, a zero or NaN amount, no regions or a zero duration give no points.
 */
#include "model/DuckingSettings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rendivo;
using DuckingPoints = std::vector<AudioEnvelope::Point>;

namespace {

struct DuckCase {
    const char* name;
    DuckingSettings settings;
    std::vector<TimeRange> regions;
    double duration;
    DuckingPoints expected;
};

class DuckingEnvelope : public ::testing::TestWithParam<DuckCase> {};

TEST_P(DuckingEnvelope, Points) {
    const DuckCase& c = GetParam();
    const AudioEnvelope e = c.settings.envelope(c.regions, c.duration);
    ASSERT_EQ(e.points().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_NEAR(e.points()[i].time, c.expected[i].time, 1e-9) << i;
        EXPECT_NEAR(e.points()[i].gainDB, c.expected[i].gainDB, 1e-9) << i;
    }
}

// Medium attack starts the ramp 0.15 s before a region and medium release ends it 0.6 s after, so
// region 1–2 gives points at 0.85, 1, 2 and 2.6.
const DuckingSettings kOn{true, -12, DuckAttack::medium, DuckRelease::medium};

// In twoRegionsMerge the release after 2 would end at 2.6, past the next attack's start at 2.35,
// so one hold runs from 1 to 4. A ramp that would start before 0 becomes full ducking at 0, and
// one ending past the duration stops there still ducked.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuckingEnvelope,
    ::testing::Values(
        DuckCase{"twoRegionsMerge", kOn, {{1, 2}, {2.5, 4}}, 10, {{0.85, 0}, {1, -12}, {4, -12}, {4.6, 0}}},
        DuckCase{"startsBeforeZero", kOn, {{0.1, 2}}, 10, {{0, -12}, {2, -12}, {2.6, 0}}},
        DuckCase{"endsAfterDuration", kOn, {{9.8, 9.9}}, 10, {{9.65, 0}, {9.8, -12}, {10, -12}}},
        DuckCase{"fastAttackSlowRelease", {true, -20, DuckAttack::fast, DuckRelease::slow}, {{3, 4}}, 10,
                 {{2.95, 0}, {3, -20}, {4, -20}, {5.2, 0}}},
        // A region shorter than attack + release holds the amount only at the attack's end.
        DuckCase{"shortRegion", kOn, {{5, 5}}, 10, {{4.85, 0}, {5, -12}, {5, -12}, {5.6, 0}}},
        DuckCase{"separateRegions", kOn, {{1, 2}, {5, 6}}, 10,
                 {{0.85, 0}, {1, -12}, {2, -12}, {2.6, 0}, {4.85, 0}, {5, -12}, {6, -12}, {6.6, 0}}},
        // Unclamped settings still give a gain within −72…+12.
        DuckCase{"amountBeyondFloorClamped", {true, -500, DuckAttack::medium, DuckRelease::medium}, {{1, 2}}, 10,
                 {{0.85, 0}, {1, -72}, {2, -72}, {2.6, 0}}},
        DuckCase{"disabled", {false, -12, DuckAttack::medium, DuckRelease::medium}, {{1, 2}}, 10, {}},
        DuckCase{"zeroAmount", {true, 0, DuckAttack::medium, DuckRelease::medium}, {{1, 2}}, 10, {}},
        DuckCase{"nanAmount", {true, std::numeric_limits<double>::quiet_NaN(), DuckAttack::medium, DuckRelease::medium},
                 {{1, 2}}, 10, {}},
        DuckCase{"noRegions", kOn, {}, 10, {}},
        DuckCase{"zeroDuration", kOn, {{1, 2}}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

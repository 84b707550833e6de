/*
 * Tests AudioEnvelope, a list of gain points in dB sorted by time and evaluated linearly between
 * points. The cases cover sorting by normalized, gainAt before and after the points and on steps,
 * offsetting, clamping and summing curves, range edits and fades, remapping through the cuts of a
 * CutTimeline, and splitting a span into linear-gain ramps. Every envelope is built through env,
 * so each case starts from the sorted form; expectPoints compares the resulting point lists within
 * 1e-9.
 */
#include "model/AudioEnvelope.h"

#include "model/CutTimeline.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rendivo;
using P = AudioEnvelope::Point;
using Points = std::vector<P>;

namespace {

using rendivo::test::kNaN;

// Passing through normalized lets the cases below list their points in any order.
AudioEnvelope env(Points points) { return AudioEnvelope::normalized(std::move(points)); }

void expectPoints(const AudioEnvelope& actual, const Points& expected) {
    // ASSERT on the count, so the loop indexes both lists only when their sizes match.
    ASSERT_EQ(actual.points().size(), expected.size()) << "point count";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual.points()[i].time, expected[i].time, 1e-9) << "point " << i;
        EXPECT_NEAR(actual.points()[i].gainDB, expected[i].gainDB, 1e-9) << "point " << i;
    }
}

struct GainAtCase {
    const char* name;
    Points points;
    double time;
    double gain;
};

class EnvelopeGainAt : public ::testing::TestWithParam<GainAtCase> {};

TEST_P(EnvelopeGainAt, Evaluates) {
    EXPECT_NEAR(env(GetParam().points).gainAt(GetParam().time), GetParam().gain, 1e-12);
}

const Points kRamp{{0, 0}, {10, -10}};
// The two points at time 5 form an instant jump from 0 to −10 dB.
const Points kStep{{0, 0}, {5, 0}, {5, -10}, {10, -10}};

// Outside its points the curve holds the end values: 0 before kRamp and −10 after it, with 5
// giving −5 in between. At a step the later point wins, except on the first time, where the
// earlier one does: at time 1, {{1,−3},{1,−9},{2,−9}} gives −3. An empty envelope or a NaN time
// gives 0 dB.
INSTANTIATE_TEST_SUITE_P(Cases, EnvelopeGainAt,
                         ::testing::Values(GainAtCase{"interior", kRamp, 5, -5}, GainAtCase{"before", kRamp, -1, 0},
                                           GainAtCase{"after", kRamp, 20, -10}, GainAtCase{"beforeStep", kStep, 4.999, 0},
                                           GainAtCase{"atStepLaterWins", kStep, 5, -10}, GainAtCase{"empty", {}, 3, 0},
                                           GainAtCase{"firstPointStepEarlierWins", {{1, -3}, {1, -9}, {2, -9}}, 1, -3},
                                           GainAtCase{"nanTime", kRamp, kNaN, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeNormalisation, StableSortKeepsStepOrder) {
    // The sort is stable: the two points at time 5 keep their given order, −10 before 0.
    expectPoints(env({{5, -10}, {0, 0}, {5, 0}}), {{0, 0}, {5, -10}, {5, 0}});
    AudioGainKeyframe a;
    a.time = 3;
    a.gainDB = -2;
    AudioGainKeyframe b;
    b.time = 1;
    b.gainDB = 40;  // not clamped by fromKeyframes
    // fromKeyframes sorts as well, so the keyframe given second, at time 1, comes first.
    expectPoints(AudioEnvelope::fromKeyframes({a, b}), {{1, 40}, {3, -2}});
    EXPECT_TRUE(AudioEnvelope::flat().isEmpty());
}

TEST(EnvelopeCombination, OffsetClampAndSum) {
    const AudioEnvelope base = env({{0, 0}});
    EXPECT_EQ(base.offsetting(0), base);
    // An empty envelope offset by −6 gets a single point at time 0 so that the offset still
    // applies.
    expectPoints(AudioEnvelope().offsetting(-6), {{0, -6}});
    expectPoints(base.offsetting(20), {{0, 20}});
    // clamped limits gains to the range −72 to +12 dB and turns NaN into 0: 30 becomes 12 and −100
    // becomes −72.
    expectPoints(env({{0, 30}, {1, kNaN}, {2, -100}}).clamped(), {{0, 12}, {1, 0}, {2, -72}});
    // Each curve is sampled at every point of the other: at time 5 the first gives −6 and the
    // second −12, so −18. The single-point second curve holds −12 everywhere, so times 0 and 10
    // also give −18.
    expectPoints(env({{0, -6}, {10, -6}}).adding(env({{5, -12}})), {{0, -18}, {5, -18}, {10, -18}});
    const AudioEnvelope other = env({{1, -3}, {2, 4}});
    EXPECT_EQ(AudioEnvelope().adding(other), other);
    EXPECT_EQ(other.adding(AudioEnvelope()), other);
    // Equal times: this envelope's point comes first.
    expectPoints(env({{1, -1}}).adding(env({{1, -2}})), {{1, -3}, {1, -3}});
}

TEST(EnvelopeCombination, SumEqualsBothCurvesEverywhere) {
    const AudioEnvelope a = env({{0, 0}, {2, -10}, {7, 3}});
    const AudioEnvelope b = env({{1, -4}, {3, 2}, {3, -6}, {9, 0}});
    const AudioEnvelope sum = a.adding(b);
    // The sum keeps every point of both curves: 3 + 4 = 7.
    EXPECT_EQ(sum.points().size(), 7u);
    for (double t = -1; t <= 10; t += 0.25) {
        if (t == 3)
            continue;  // the step of b
        EXPECT_NEAR(sum.gainAt(t), a.gainAt(t) + b.gainAt(t), 1e-9) << t;
    }
}

struct EditCase {
    const char* name;
    Points input;
    std::function<AudioEnvelope(const AudioEnvelope&)> edit;
    Points expected;
};

class EnvelopeEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(EnvelopeEdits, Result) { expectPoints(GetParam().edit(env(GetParam().input)), GetParam().expected); }

// settingGain swaps a reversed range, so (10, 5) edits 5 to 10, with 0.05 ramps on each side; an
// empty or NaN range changes nothing, and a ramp start before 0 is clamped to 0. A gain of 40 is
// clamped to 12, and the inner points at 2 and 3 are dropped. The outer ramp ends keep the old
// curve: 0.5 takes −0.75, on the 0 to −3 line, and 4.5 takes −21, on the −30 to 0 line. A fade of
// zero or NaN length still rises over 0.01, and a fade-out cannot start before time 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeEdits,
    ::testing::Values(
        EditCase{"settingGainReversedRange", {{0, 0}}, [](const AudioEnvelope& e) { return e.settingGain(10, 5, -6, 0.05); },
                 {{0, 0}, {4.95, 0}, {5, -6}, {10, -6}, {10.05, 0}}},
        EditCase{"settingGainEmptyRange", {{0, 0}, {3, -4}}, [](const AudioEnvelope& e) { return e.settingGain(5, 5, -6, 0.05); },
                 {{0, 0}, {3, -4}}},
        EditCase{"settingGainRampStartClamped", {{0, 0}}, [](const AudioEnvelope& e) { return e.settingGain(0.02, 1, -6, 0.05); },
                 {{0, 0}, {0.02, -6}, {1, -6}, {1.05, 0}}},
        EditCase{"settingGainClampsAndDropsInnerPoints",
                 {{0, 0}, {2, -3}, {3, -30}, {8, 0}},
                 [](const AudioEnvelope& e) { return e.settingGain(1, 4, 40, 0.5); },
                 {{0, 0}, {0.5, -0.75}, {1, 12}, {4, 12}, {4.5, -21}, {8, 0}}},
        EditCase{"settingGainNaNRangeUnchanged", {{0, 0}}, [](const AudioEnvelope& e) { return e.settingGain(kNaN, 4, -6, 0.05); },
                 {{0, 0}}},
        EditCase{"fadeIn", {{0, -3}, {5, -3}}, [](const AudioEnvelope& e) { return e.fadingIn(2, 0); },
                 {{2, -72}, {2.01, -3}, {5, -3}}},
        EditCase{"fadeInNaNDuration", {}, [](const AudioEnvelope& e) { return e.fadingIn(1, kNaN); }, {{1, -72}, {1.01, 0}}},
        EditCase{"fadeOut", {{0, 0}, {5, 0}}, [](const AudioEnvelope& e) { return e.fadingOut(3, 1); },
                 {{0, 0}, {2, 0}, {3, -72}}},
        EditCase{"fadeOutLongerThanStart", {{0, 0}, {5, 0}}, [](const AudioEnvelope& e) { return e.fadingOut(0.5, 1); },
                 {{0, 0}, {0.5, -72}}}),
    [](const auto& info) { return std::string(info.param.name); });

TimelineCut timelineCut(double start, double end) {
    TimelineCut c;
    c.start = start;
    c.end = end;
    return c;
}

TEST(EnvelopeMapping, ThroughOneCut) {
    const AudioEnvelope e = env({{0, 0}, {4, -20}, {6, -20}, {10, 0}});
    const CutTimeline timeline({timelineCut(3, 5)}, 10);
    // Cutting 3 to 5 moves every later time back by 2, so 6 becomes 4 and 10 becomes 8. The kept
    // side ends at 3 with −15, interpolated between 0 at time 0 and −20 at time 4. The far side
    // starts 0.0001 later with −20, the value at 5, and the point at 4 inside the cut is dropped.
    expectPoints(e.mappedThroughCuts(timeline), {{0, 0}, {3, -15}, {3.0001, -20}, {4, -20}, {8, 0}});
}

TEST(EnvelopeMapping, UnchangedWithoutCutsOrPointsAndEmptyWhenEverythingCut) {
    const AudioEnvelope e = env({{0, 0}, {4, -20}});
    EXPECT_EQ(e.mappedThroughCuts(CutTimeline({}, 10)), e);
    EXPECT_EQ(AudioEnvelope().mappedThroughCuts(CutTimeline({timelineCut(1, 2)}, 10)), AudioEnvelope());
    // A cut over the whole 10 seconds leaves no points at all.
    EXPECT_TRUE(e.mappedThroughCuts(CutTimeline({timelineCut(0, 10)}, 10)).isEmpty());
}

TEST(EnvelopeMapping, PointsOnRangeEdgesAreReplacedByBoundaries) {
    // Points exactly at a kept range's ends give way to the boundary outputs.
    const AudioEnvelope e = env({{0, -1}, {2, -2}, {4, -4}, {7, -7}, {10, -10}});
    const CutTimeline timeline({timelineCut(2, 4), timelineCut(7, 8)}, 10);
    // 0 to 2 ends at 2 with −2. 4 to 7 starts at 2.0001 with −4 and ends at 5 with −7. 8 to 10
    // starts at 5.0001 with −8, interpolated between −7 at 7 and −10 at 10, and ends at 7 with
    // −10.
    expectPoints(e.mappedThroughCuts(timeline),
                 {{0, -1}, {2, -2}, {2.0001, -4}, {5, -7}, {5.0001, -8}, {7, -10}});
}

struct RampCase {
    const char* name;
    Points points;
    double from;
    double to;
    // count is the expected number of ramps, and firstLinear and lastLinear are the linear gains
    // at the span's two ends.
    size_t count;
    double firstLinear;
    double lastLinear;
};

class EnvelopeRamps : public ::testing::TestWithParam<RampCase> {};

TEST_P(EnvelopeRamps, ContiguousPieces) {
    const RampCase& c = GetParam();
    const auto ramps = env(c.points).ramps(c.from, c.to, 2, 0.01);
    ASSERT_EQ(ramps.size(), c.count);
    if (ramps.empty())
        return;
    // Together with the loop below, this checks that the ramps tile the span from start to end
    // with no gap and no jump in linear gain.
    EXPECT_DOUBLE_EQ(ramps.front().start, c.from);
    EXPECT_NEAR(ramps.back().end, c.to, 1e-12);
    for (size_t i = 1; i < ramps.size(); ++i) {
        EXPECT_NEAR(ramps[i].start, ramps[i - 1].end, 1e-12);
        EXPECT_NEAR(ramps[i].fromLinear, ramps[i - 1].toLinear, 1e-12);
    }
    EXPECT_NEAR(ramps.front().fromLinear, c.firstLinear, 1e-12);
    EXPECT_NEAR(ramps.back().toLinear, c.lastLinear, 1e-12);
    for (const auto& r : ramps) {
        EXPECT_GE(r.fromLinear, 0);
        // 10^(12/20) is the linear gain of +12 dB, the clamp ceiling.
        EXPECT_LE(r.fromLinear, std::pow(10, 12.0 / 20) + 1e-12);
    }
}

// The same 12 dB drop splits into 6 ramps over a second and into 4 over 40 ms, and a fall to −100
// dB takes 50 ramps and ends at a linear gain of exactly 0. A flat envelope gives one unity ramp,
// while an empty or reversed span gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeRamps,
    ::testing::Values(RampCase{"twelveDbOverOneSecond", {{0, 0}, {1, -12}}, 0, 1, 6, 1, std::pow(10, -12.0 / 20)},
                      RampCase{"twelveDbOverFortyMs", {{0, 0}, {0.04, -12}}, 0, 0.04, 4, 1, std::pow(10, -12.0 / 20)},
                      RampCase{"toSilence", {{0, 0}, {1, -100}}, 0, 1, 50, 1, 0},
                      RampCase{"flat", {}, 0, 1, 1, 1, 1},
                      RampCase{"emptySpan", {{0, 0}}, 1, 1, 0, 0, 0},
                      RampCase{"reversedSpan", {{0, 0}}, 2, 1, 0, 0, 0},
                      // Unclamped curves still leave as gains within −72…+12.
                      RampCase{"aboveCeilingClamped", {{0, 40}, {1, 40}}, 0, 1, 1, std::pow(10, 12.0 / 20), std::pow(10, 12.0 / 20)},
                      RampCase{"nanGainAsUnity", {{0, kNaN}, {1, kNaN}}, 0, 1, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeRampsSteps, ZeroLengthPairGivesNoRampAndTheGainJumps) {
    const auto ramps = env({{0, 0}, {0.5, 0}, {0.5, -6}, {1, -6}}).ramps(0, 1, 2, 0.01);
    ASSERT_EQ(ramps.size(), 2u);
    // No zero-length ramp is made at the step at 0.5: the first ramp holds unity gain from 0 to
    // 0.5, and the second starts at the −6 dB gain.
    EXPECT_EQ(ramps[0], (AudioEnvelope::Ramp{0, 0.5, 1, 1}));
    EXPECT_DOUBLE_EQ(ramps[1].start, 0.5);
    EXPECT_DOUBLE_EQ(ramps[1].fromLinear, std::pow(10, -6.0 / 20));
    EXPECT_DOUBLE_EQ(ramps[1].toLinear, std::pow(10, -6.0 / 20));
}

TEST(EnvelopeRampsGuards, DegenerateParametersStayBounded) {
    const AudioEnvelope e = env({{0, 0}, {1000, -12}});
    // Even with both trailing arguments at zero, the count stays at most 4096. Keeping 2 and
    // zeroing only the last argument gives 6, as in the one-second 12 dB case. An infinite or NaN
    // span gives no ramps.
    EXPECT_LE(e.ramps(0, 1000, 0, 0).size(), 4096u);
    EXPECT_EQ(e.ramps(0, 1000, 2, 0).size(), 6u);
    EXPECT_TRUE(e.ramps(-std::numeric_limits<double>::infinity(), 1, 2, 0.01).empty());
    EXPECT_TRUE(e.ramps(0, kNaN, 2, 0.01).empty());
}

}  // namespace

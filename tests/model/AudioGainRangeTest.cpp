// Every gain that leaves the audio edit model for the mix, the file or the
// editor lies within −72…+12 dB (the master within −12…+12), whatever it was
// given: hostile JSON numbers, NaN and infinities included.
#include "model/AudioSettings.h"
#include "model/CutTimeline.h"
#include "model/VoiceLeveling.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace rendivo;

namespace {

using rendivo::test::kNaN;
using rendivo::test::kInf;
// The hostile inputs are NaN, both infinities, the extremes of double, 13 and −73 (each one step
// outside the track range) and zero; the cases below feed each one as a gain.
const std::vector<double> kHostile{kNaN, kInf, -kInf, 1e308, -1e308, 13, -73, 0};

// One source of gains: gainsOut produces the values to check, lower and upper are inclusive
// bounds, and name becomes the test's suffix through the name generator at the end of the suite.
struct RangeCase {
    const char* name;
    std::function<std::vector<double>()> gainsOut;
    double lower;
    double upper;
};

class AudioGainRange : public ::testing::TestWithParam<RangeCase> {};

// Asserting non-empty first keeps a producer that returns nothing from passing without checking
// anything; NaN gets its own check so it is reported plainly, not only through two failing
// comparisons.
TEST_P(AudioGainRange, StaysWithinBounds) {
    const std::vector<double> gains = GetParam().gainsOut();
    ASSERT_FALSE(gains.empty());
    for (double g : gains) {
        EXPECT_FALSE(std::isnan(g));
        EXPECT_GE(g, GetParam().lower);
        EXPECT_LE(g, GetParam().upper);
    }
}

// Every N is replaced by the same number text, so one literal such as 1e308 reaches every decoded
// gain at once; only the four fields bounded by −72…+12 are returned, and the master has its own
// −12…+12 case.
std::vector<double> decodedGains(const char* number) {
    const QByteArray text = QByteArray(R"({"microphone": {"gainDB": N, "keyframes": [{"time": 1, "gainDB": N}]},
        "systemAudio": {"gainDB": N}, "masterGainDB": N, "ducking": {"amountDB": N}, "voiceLeveling": {"gainDB": N}})")
                                .replace("N", number);
    const AudioSettings s = AudioSettings::fromJson(json::parse(text));
    return {s.microphone.gainDB, s.microphone.keyframes.at(0).gainDB, s.systemAudio.gainDB, s.ducking.amountDB};
}

std::vector<double> envelopeGains(const AudioEnvelope& e) {
    std::vector<double> out;
    for (const auto& p : e.points())
        out.push_back(p.gainDB);
    return out;
}

// Each ramp's linear endpoints are turned back into dB with 20·log10, e.g. 0.5 → about −6.02 dB;
// zero or below maps to the −72 floor because log10(0) is −∞.
std::vector<double> rampGainsDB(const AudioEnvelope& e) {
    std::vector<double> out;
    for (const auto& r : e.ramps(0, 10, 2, 0.01))
        for (double linear : {r.fromLinear, r.toLinear})
            out.push_back(linear <= 0 ? -72 : 20 * std::log10(linear));
    return out;
}

// Built from points at NaN, ±∞, 1e308, −500 and +40 dB; several cases derive further envelopes
// from it.
const AudioEnvelope kWild = AudioEnvelope::normalized({{0, kNaN}, {1, kInf}, {2, -kInf}, {3, 1e308}, {4, -500}, {5, 40}});

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioGainRange,
    ::testing::Values(
        RangeCase{"decodedHuge", [] { return decodedGains("1e308"); }, -72, 12},
        RangeCase{"decodedHugeNegative", [] { return decodedGains("-1e308"); }, -72, 12},
        RangeCase{"decodedMaster",
                  [] {
                      std::vector<double> out;
                      // 13 and −13 lie just outside the master's ±12 range, while ±1e308 test the
                      // extremes.
                      for (const char* n : {"1e308", "-1e308", "13", "-13"})
                          out.push_back(AudioSettings::fromJson(json::parse(QByteArray(R"({"masterGainDB": )") + n + "}"))
                                            .masterGainDB);
                      return out;
                  },
                  -12, 12},
        RangeCase{"decodedLegacyVolumes",
                  [] {
                      std::vector<double> out;
                      // Legacy volumes are linear: 1e-320 and 5e-324 are subnormal doubles and 0
                      // is silence, so their logarithms test the lower bound, while ±1e308 test
                      // both directions.
                      for (const char* v : {"1e308", "-1e308", "1e-320", "5e-324", "0"}) {
                          const QByteArray text = QByteArray(R"({"microphoneVolume": V, "systemAudioVolume": V})").replace("V", v);
                          const AudioSettings s = AudioSettings::fromJson(json::parse(text));
                          out.push_back(s.microphone.gainDB);
                          out.push_back(s.systemAudio.gainDB);
                      }
                      return out;
                  },
                  -72, 12},
        RangeCase{"trackEditInit",
                  [] {
                      std::vector<double> out;
                      for (double g : kHostile)
                          out.push_back(AudioTrackEdit(g, false).gainDB);
                      return out;
                  },
                  -72, 12},
        RangeCase{"setKeyframes",
                  [] {
                      AudioTrackEdit edit;
                      // The points handed in still carry the wild envelope's values, so
                      // setKeyframes is checked on its own clamping.
                      edit.setKeyframes(kWild.points());
                      std::vector<double> out;
                      for (const auto& k : edit.keyframes)
                          out.push_back(k.gainDB);
                      return out;
                  },
                  -72, 12},
        RangeCase{"clamped", [] { return envelopeGains(kWild.clamped()); }, -72, 12},
        RangeCase{"settingGain",
                  [] {
                      std::vector<double> out;
                      for (double g : kHostile)
                          for (double v : envelopeGains(kWild.settingGain(1.5, 2.5, g, 0.05)))
                              out.push_back(v);
                      return out;
                  },
                  -72, 12},
        RangeCase{"ramps", [] { return rampGainsDB(kWild); }, -72, 12},
        RangeCase{"rampsOfSumAndMapping",
                  [] {
                      // A cut from 2 to 3 on a 10-second timeline; the envelope is first added to
                      // itself and offset by 1e308, where double sums can overflow to infinity,
                      // then mapped through the cut.
                      TimelineCut cut;
                      cut.start = 2;
                      cut.end = 3;
                      const AudioEnvelope e = kWild.adding(kWild).offsetting(1e308).mappedThroughCuts(CutTimeline({cut}, 10));
                      return rampGainsDB(e);
                  },
                  -72, 12},
        RangeCase{"duckingEnvelope",
                  [] {
                      std::vector<double> out;
                      for (double amount : kHostile) {
                          // Ducking is enabled with each hostile amount, and every point of the
                          // envelope it builds is checked.
                          const DuckingSettings d{true, amount, DuckAttack::fast, DuckRelease::slow};
                          for (double v : envelopeGains(d.envelope({{1, 2}}, 10)))
                              out.push_back(v);
                      }
                      return out;
                  },
                  -72, 12},
        RangeCase{"voiceLevelingSuggestion",
                  [] {
                      std::vector<double> out;
                      // Levels range from near silence to float infinity, and peaks are set to
                      // twice the rms; measure may return nothing, so only the suggestions it
                      // gives are collected, and the suite's non-empty check needs at least one.
                      for (float rms : {1e-30f, 1e-6f, 0.05f, 1.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
                          AudioWaveform w;
                          w.rms.assign(100, rms);
                          w.peaks.assign(100, rms * 2);
                          if (auto m = VoiceLeveling::measure(w))
                              out.push_back(m->suggestedGainDB);
                      }
                      return out;
                  },
                  -12, 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

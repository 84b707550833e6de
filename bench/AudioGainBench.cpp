// Audio gain math over take-sized inputs: an hour of 10 ms buckets is
// 360,000 levels; edited takes carry hundreds of cuts and keyframes.
#include "model/AudioEnvelope.h"
#include "model/AudioWaveform.h"
#include "model/CutTimeline.h"
#include "model/SilenceThreshold.h"
#include "model/SpeechRegions.h"
#include "model/VoiceLeveling.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace rendivo;

namespace {

constexpr size_t kHourOfBuckets = 360000;

// Speech-like levels: alternating one-second phrases and half-second pauses.
AudioWaveform hourOfSpeech() {
    AudioWaveform w;
    w.rms.resize(kHourOfBuckets);
    w.peaks.resize(kHourOfBuckets);
    // A fixed seed gives every run the same levels, so timings compare across runs.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(0.5f, 1.5f);
    for (size_t i = 0; i < kHourOfBuckets; ++i) {
        // Each cycle is 150 buckets of 10 ms: buckets 0–99 speak and 100–149 pause, e.g. i = 99
        // speaks, i = 120 pauses, and i = 150 starts the next phrase.
        const bool speaking = (i % 150) < 100;
        // Speech lands in 0.025–0.075 and pauses in 0.00025–0.00075, a factor of 100 (40 dB)
        // apart, so the levels form two clearly separated groups.
        w.rms[i] = (speaking ? 0.05f : 0.0005f) * jitter(random);
        w.peaks[i] = w.rms[i] * 4;
    }
    return w;
}

void BM_LevelsDB(benchmark::State& state) {
    const AudioWaveform w = hourOfSpeech();
    for (auto _ : state)
        benchmark::DoNotOptimize(AudioWaveform::levelsDB(w.rms));
    // Counting buckets as items makes the report read as levels per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kHourOfBuckets));
}
BENCHMARK(BM_LevelsDB)->Unit(benchmark::kMillisecond);

void BM_SilenceThreshold(benchmark::State& state) {
    // The dB conversion runs once here, outside the timed loop, so only the threshold search is
    // measured.
    const std::vector<double> levels = AudioWaveform::levelsDB(hourOfSpeech().rms);
    for (auto _ : state)
        benchmark::DoNotOptimize(silenceThreshold(levels, 0.5));
}
BENCHMARK(BM_SilenceThreshold)->Unit(benchmark::kMillisecond);

void BM_VoiceLevelingHour(benchmark::State& state) {
    const AudioWaveform w = hourOfSpeech();
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceLeveling::measure(w));
}
BENCHMARK(BM_VoiceLevelingHour)->Unit(benchmark::kMillisecond);

AudioEnvelope envelopeOf(size_t points, double duration) {
    std::vector<AudioEnvelope::Point> p;
    for (size_t i = 0; i < points; ++i)
        p.push_back({duration * double(i) / double(points), -6.0 * double(i % 5)});
    return AudioEnvelope::normalized(std::move(p));
}

void BM_EnvelopeGainAt(benchmark::State& state) {
    const AudioEnvelope e = envelopeOf(size_t(state.range(0)), 3600);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.gainAt(t));
        // Stepping 0.37 s and wrapping to 0 once t passes 3600 spreads the lookups across the
        // whole envelope instead of repeating one position.
        t = t < 3600 ? t + 0.37 : 0;
    }
}
BENCHMARK(BM_EnvelopeGainAt)->Arg(16)->Arg(1024);

CutTimeline timelineOf(size_t cuts) {
    std::vector<TimelineCut> list;
    for (size_t i = 0; i < cuts; ++i) {
        TimelineCut c;
        // Cut i starts at 3600·i/cuts and lasts 1 s, e.g. with 10 cuts they start at 0, 360, 720 …
        // 3240.
        c.start = 3600.0 * double(i) / double(cuts);
        c.end = c.start + 1;
        list.push_back(c);
    }
    return CutTimeline(std::move(list), 3600);
}

void BM_EnvelopeMapAndRamps(benchmark::State& state) {
    const AudioEnvelope e = envelopeOf(1024, 3600);
    const CutTimeline timeline = timelineOf(size_t(state.range(0)));
    for (auto _ : state) {
        // Clamping, mapping and ramp building all sit inside the loop, so each iteration times the
        // whole chain.
        const AudioEnvelope mapped = e.clamped().mappedThroughCuts(timeline);
        benchmark::DoNotOptimize(mapped.ramps(0, timeline.outputDuration(), 2, 0.01));
    }
}
BENCHMARK(BM_EnvelopeMapAndRamps)->Arg(10)->Arg(300)->Unit(benchmark::kMicrosecond);

// The compositor maps every output frame back through the cuts.
void BM_CutTimelineSourceTime(benchmark::State& state) {
    const CutTimeline timeline = timelineOf(size_t(state.range(0)));
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.sourceTime(t));
        // One step is a 30 fps frame, and t wraps after 3000 s, staying inside the 3600 s take.
        t = t < 3000 ? t + 1.0 / 30 : 0;
    }
}
BENCHMARK(BM_CutTimelineSourceTime)->Arg(10)->Arg(300);

}  // namespace

BENCHMARK_MAIN();

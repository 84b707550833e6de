// The microphone's per-block work on the capture queue: measuring peak and
// RMS and, with protection on, limiting in place. One block is 10 ms of
// 48 kHz stereo, what PulseAudio delivers with our fragment size halved.
#include "capture/MicrophoneProcessor.h"
#include "platform/FakeAudioSource.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace rendivo;

static void BM_MicrophoneProcessorBlock(benchmark::State& state) {
    const bool limiterEnabled = state.range(0) != 0;
    const int frames = static_cast<int>(state.range(1));
    // A loud tone, so that the limiter works on every block.
    const AudioBlock source = FakeAudioSource::tone(SampleFormat::Float32, 48000, 2, frames, 440.0, 1.2f, 0, 0);
    AudioBlock block = AudioBlock::allocate(SampleFormat::Float32, 48000, 2, frames);
    MicrophoneProcessor processor;
    processor.limiterEnabled = limiterEnabled;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(block.data, source.data, source.byteCount());
        state.ResumeTiming();
        benchmark::DoNotOptimize(processor.process(block));
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["block_ms"] = 1000.0 * frames / 48000.0;
}
BENCHMARK(BM_MicrophoneProcessorBlock)->Args({1, 480})->Args({0, 480})->Args({1, 960});

BENCHMARK_MAIN();

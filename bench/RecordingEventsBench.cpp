// Cost of the per-frame event queries the frame renderer makes for every
// preview and export frame, and of reading a long take's "events.json"
// (which sorts every list by time).

#include "model/Json.h"
#include "model/RecordingEvents.h"
#include "model/ScriptBlock.h"
#include "model/TimedWord.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace rendivo;

namespace {

// `minutes` of a take sampled at 30 Hz: mouse and pointer, a click every
// 2 s, a camera toggle every 30 s.
RecordingEvents makeEvents(int minutes) {
    RecordingEvents events;
    const int samples = minutes * 60 * 30;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 30.0;
        events.mouseSamples.push_back({t, 0.5 + 0.4 * std::sin(t), 0.5 + 0.4 * std::cos(t)});
        events.pointerSamples.push_back({t, 0.5, 0.5 + 0.1 * std::sin(t), i % 300 != 299});
        if (i % 60 == 0)
            events.clicks.push_back({QUuid::createUuid(), t, 0.5, 0.5, ClickEvent::Button::left});
        if (i % 900 == 0)
            events.toggles.push_back({t, ToggleEvent::Kind::camera, (i / 900) % 2 == 0});
    }
    return events;
}

// One frame's worth of queries at 30 fps through the whole take.
void BM_FrameQueries(benchmark::State& state) {
    const RecordingEvents events = makeEvents(int(state.range(0)));
    const double duration = state.range(0) * 60.0;
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(events.mousePosition(t));
        benchmark::DoNotOptimize(events.pointerPosition(t));
        benchmark::DoNotOptimize(events.pointerTrail(t, 0.6));
        benchmark::DoNotOptimize(events.clicksActiveAt(t, 0.6));
        benchmark::DoNotOptimize(events.toggleState(ToggleEvent::Kind::camera, t, true));
        t += 1.0 / 30.0;
        if (t > duration)
            t = 0;
    }
}
BENCHMARK(BM_FrameQueries)->Arg(1)->Arg(60);

void BM_MousePosition(benchmark::State& state) {
    const RecordingEvents events = makeEvents(int(state.range(0)));
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(events.mousePosition(t));
        t = std::fmod(t + 1.37, state.range(0) * 60.0);
    }
}
BENCHMARK(BM_MousePosition)->Arg(1)->Arg(60);

// Reading a one-hour file, sorting included (the file is already in order,
// the common case).
void BM_ReadEventsFile(benchmark::State& state) {
    const QByteArray bytes = json::encodeDocument(makeEvents(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::decodeDocument<RecordingEvents>(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ReadEventsFile)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

// Grouping the transcript of an hour (about 9000 words).
void BM_CaptionSegments(benchmark::State& state) {
    std::vector<TimedWord> words;
    for (int i = 0; i < state.range(0); ++i)
        words.push_back({i % 12 == 11 ? QStringLiteral("end.") : QStringLiteral("word%1").arg(i % 7), i * 0.4, i * 0.4 + 0.3});
    for (auto _ : state)
        benchmark::DoNotOptimize(TimedWord::captionSegments(words));
}
BENCHMARK(BM_CaptionSegments)->Arg(9000)->Unit(benchmark::kMillisecond);

// Re-parsing a long script, as the prompter does on every edit.
void BM_ParseScript(benchmark::State& state) {
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("Sentence number %1 of the script, read aloud. [CAMERA] [note] [CHAPTER: Part %1]\n").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptBlock::parse(text));
}
BENCHMARK(BM_ParseScript)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

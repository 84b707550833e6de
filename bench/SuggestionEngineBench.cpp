// Cost of one suggestion run over a whole take: every provider, the merge
// with the stored list (the duplicate test is quadratic in the suggestions)
// and the sort. The editor runs it after silence detection and after
// transcription.

#include "analysis/SuggestionEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace rendivo;

namespace {

// `minutes` of a take: the mouse sampled at 30 Hz, a click every 2 s with a
// burst of clicks every minute, a pause every 20 s and a dead stretch every
// 5 min, a caption segment of eight words every 3 s (a filler every tenth
// segment, a restart now and then), a chapter cue every 5 min, and the
// suggestions stored by the previous run (half decided).
SuggestionContext makeContext(int minutes) {
    SuggestionContext context;
    context.project.edit.zoom.autoZoomEnabled = false;
    const double duration = minutes * 60.0;
    for (int i = 0; i < minutes * 60 * 30; ++i) {
        const double t = i / 30.0;
        if (std::fmod(t, 300) < 250)  // the mouse rests in the dead stretches
            context.events.mouseSamples.push_back({t, 0.5 + 0.4 * std::sin(t), 0.5});
    }
    for (double t = 0; t < duration; t += 2) {
        context.events.clicks.push_back({QUuid::createUuid(), t, 0.3, 0.6, ClickEvent::Button::left});
        if (std::fmod(t, 60) == 0)
            for (double dt : {0.3, 0.6, 0.9})
                context.events.clicks.push_back({QUuid::createUuid(), t + dt, 0.3, 0.6, ClickEvent::Button::left});
    }
    for (double t = 10; t < duration; t += 20)
        context.silences.push_back({t, t + (std::fmod(t, 300) == 250 ? 40 : 2.5)});
    CaptionTrack captions;
    int n = 0;
    for (double t = 0; t < duration; t += 3, ++n) {
        const QString text = n % 50 == 7   ? QStringLiteral("Sorry, let me start over with the menu")
                             : n % 10 == 3 ? QStringLiteral("Um so now we open the project settings")
                                           : QStringLiteral("Next we open the project settings and look");
        captions.segments.push_back({QUuid::createUuid(), t, t + 2.6, text});
        const QStringList words = text.split(QLatin1Char(' '));
        for (int w = 0; w < words.size(); ++w)
            captions.words.push_back({words[w], t + w * 0.3, t + w * 0.3 + 0.25});
    }
    context.project.captions = std::move(captions);
    for (double t = 30; t < duration; t += 300)
        context.events.cueEvents.push_back({t, QStringLiteral("chapter"), QStringLiteral("Part"), QString()});
    context.project.suggestions = SuggestionEngine::suggestions({}, context);
    for (std::size_t i = 0; i < context.project.suggestions.size(); i += 2)
        context.project.suggestions[i].status = EditSuggestion::Status::ignored;
    return context;
}

void BM_SuggestionRun(benchmark::State& state) {
    const SuggestionContext context = makeContext(int(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) {
        const auto result = SuggestionEngine::suggestions(context.project.suggestions, context);
        count = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["suggestions"] = double(count);
}
BENCHMARK(BM_SuggestionRun)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

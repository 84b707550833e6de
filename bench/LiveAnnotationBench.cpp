// Cost of asking which annotation marks are visible at one frame, as the
// frame renderer does for every preview and export frame.

#include "model/LiveAnnotationDocument.h"

#include <benchmark/benchmark.h>

using namespace rendivo;

namespace {

// A long take: `items` marks of 120 points each, one every 0.5 s, erased
// after 20 s, with a clear every 60 s.
LiveAnnotationDocument makeDocument(int items) {
    LiveAnnotationDocument document;
    for (int i = 0; i < items; ++i) {
        LiveAnnotationItem item;
        item.t = i * 0.5;
        item.end = item.t + 20;
        for (int p = 0; p < 120; ++p)
            item.points.push_back({0.001 * p, 0.5});
        document.items.push_back(item);
    }
    for (double t = 60; t < items * 0.5; t += 60)
        document.clears.push_back(LiveAnnotationClear{QUuid::createUuid(), t, LiveAnnotationClear::Reason::manual});
    return document;
}

void BM_VisibleItems(benchmark::State& state) {
    const LiveAnnotationDocument document = makeDocument(int(state.range(0)));
    const double duration = double(state.range(0)) * 0.5;
    double time = 0;
    size_t shown = 0;
    for (auto _ : state) {
        shown += document.visibleItems(time).size();
        time += 1.0 / 30.0;
        if (time > duration)
            time = 0;
    }
    benchmark::DoNotOptimize(shown);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_VisibleItems)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();

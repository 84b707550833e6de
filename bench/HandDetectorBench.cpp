// The hand-pose detector per camera frame, set against the frame budget at
// 30 Hz (33.3 ms): a palm frame (the palm model on the letterboxed frame,
// then the landmark model on the hand's crop) and a tracking frame (the
// landmark model alone), for the full and lite models on one and two
// threads, on 640 × 480 and 1280 × 720 BGRA frames showing a painted hand.
// Counters: ms_per_frame (wall), budget_share (of 33.3 ms), cpu_share_24fps
// (process CPU time per frame × 24 analysed frames a second, in cores) and
// found (the share of timed frames that came out with a hand: a palm frame
// that finds none runs the palm model alone and is cheaper than it should be).
//
// Run from a release build pinned to two cores, e.g.
//   taskset -c 2,3 build-rel/bench/HandDetectorBench
// The models are read from the build's hand-model folder (scripts/setup).
// The interpreter uses its second thread only where the process may use more
// than two cores, so on two cores the "2 threads" rows run on one.

#include "annotation/DrawnHandPicture.h"
#include "platform/TfliteHandPoseDetector.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <ctime>
#include <memory>

using namespace rendivo;

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 30.0;

enum class HandFrameKind { palm, tracking };

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Args: variant (0 full, 1 lite), threads, frame width, frame height, kind (0 palm, 1 tracking).
void BM_HandPoseFrame(benchmark::State& state) {
    const auto variant = state.range(0) == 0 ? HandModelVariant::full : HandModelVariant::lite;
    const int threads = static_cast<int>(state.range(1));
    const int width = static_cast<int>(state.range(2));
    const int height = static_cast<int>(state.range(3));
    const auto kind = state.range(4) == 0 ? HandFrameKind::palm : HandFrameKind::tracking;

    TfliteHandPoseDetector detector(TfliteHandPoseDetector::defaultModelFolder(), {variant, threads});
    if (!detector.availability().isAvailable) {
        state.SkipWithError(detector.availability().reason.toStdString().c_str());
        return;
    }
    const test::DrawnHand hand = test::drawHand(
        test::GeneratedHandPose::openPalm, test::HandPlacement{QPointF(0.5, 0.2), 0.28, 30}, width, height);
    const VideoFrame blank = VideoFrame::allocate(PixelFormat::BGRA, width, height);
    detector.detect(hand.frame);

    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::int64_t frames = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        if (kind == HandFrameKind::palm) {
            // A frame without the hand loses it, so the next one looks for a palm.
            state.PauseTiming();
            detector.detect(blank);
            state.ResumeTiming();
        }
        const auto began = std::chrono::steady_clock::now();
        const double cpuBegan = processCpuSeconds();
        const HandJoints joints = detector.detect(hand.frame);
        cpuSeconds += processCpuSeconds() - cpuBegan;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ++frames;
        found += joints.empty() ? 0 : 1;
        benchmark::DoNotOptimize(joints);
    }
    if (frames == 0)
        return;
    const double msPerFrame = wallSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["budget_share"] = msPerFrame / kFrameBudgetMs;
    state.counters["cpu_share_24fps"] = cpuSeconds / static_cast<double>(frames) * 24.0;
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(frames);
}

void handPoseFrameArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"lite", "threads", "w", "h", "tracking"});
    for (const int variant : {0, 1})
        for (const int threads : {1, 2})
            for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1280, 720}})
                for (const int kind : {0, 1})
                    b->Args({variant, threads, w, h, kind});
}

BENCHMARK(BM_HandPoseFrame)->Apply(handPoseFrameArguments)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // QPainter's text-free drawing needs no display, only a QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The hand-pose detector's cost per analysed camera frame, set against the
// 33.3 ms budget of a 30 Hz camera, and the parts it is made of.
//
// Run the release build on two cores, e.g.
//   bench/on_cores.sh 6,7 build-rel/bench/HandDetectorBench
//
// Kernel part: the landmark model's five largest convolutions (by
// multiply-adds), our im2col and blocked matrix product against Eigen's
// product of the same im2col matrices, both on one thread, at -O3 and for
// the same instruction set: our kernels pick their AVX2 version on a
// processor that has it, and Eigen's product is built for the baseline and
// for x86-64-v3 (HandDetectorEigenProduct.cpp), the matching one called.
// The two sides run in alternated rounds (PairedRounds.h, --rounds=N
// --seconds=S); the ratio (ours / Eigen) should stay at or below 1.3. The
// "Model" benchmarks time one whole invoke of each model on one and on two
// threads. The models come from scripts/setup.
//
// Frame part, against the frame budget at 30 Hz (33.3 ms): a palm frame (the palm model on the letterboxed frame,
// then the landmark model on the hand's crop) and a tracking frame (the
// landmark model alone), for the full and lite models on one and two
// threads, on 640 × 480 and 1280 × 720 BGRA frames showing a painted hand.
// Counters: ms_per_frame (wall), budget_share (of 33.3 ms), cpu_share_24fps
// (process CPU time per frame × 24 analysed frames a second, in cores) and
// found (the share of timed frames that came out with a hand: a palm frame
// that finds none runs the palm model alone and is cheaper than it should be).
//
// The models are read from the build's hand-model folder (scripts/setup).
// The interpreter uses its second thread only where the process may use more
// than two cores, so on two cores the "2 threads" rows run on one.

#include "PairedRounds.h"
#include "annotation/DrawnHandPicture.h"
#include "platform/TfliteHandPoseDetector.h"
#include "platform/TfliteInterpreter.h"
#include "platform/TfliteKernels.h"
#include "platform/TfliteModel.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

using namespace rendivo;

// Eigen's product, built for each instruction set (HandDetectorEigenProduct.cpp).
void eigenProduct_baseline(const float* columns, const float* weights, float* output, std::size_t pixels,
                           std::size_t depth, std::size_t outChannels);
void eigenProduct_v3(const float* columns, const float* weights, float* output, std::size_t pixels,
                     std::size_t depth, std::size_t outChannels);

namespace {

namespace tk = rendivo::tflite_kernels;

const QString kBenchHandModelFolder = QStringLiteral("/usr/local/share/rendivo/hand-models/0.4.1675469240");

QString benchModelPath(const char* file) { return kBenchHandModelFolder + QLatin1Char('/') + QLatin1String(file); }

// The convolution shapes of a model's CONV_2D operators, largest first.
std::vector<tk::ConvShape> largestConvolutions(const char* file, std::size_t count) {
    std::vector<tk::ConvShape> shapes;
    if (!QFileInfo::exists(benchModelPath(file)))
        return shapes;
    const auto model = TfliteModel::load(benchModelPath(file));
    for (const TfliteModel::Operator& op : model->operators()) {
        if (op.op != TfliteModel::Op::conv2d)
            continue;
        const auto& in = model->tensors()[std::size_t(op.inputs[0])].shape;
        const auto& filter = model->tensors()[std::size_t(op.inputs[1])].shape;
        const auto& out = model->tensors()[std::size_t(op.outputs[0])].shape;
        tk::ConvShape s;
        s.inH = in[1];
        s.inW = in[2];
        s.inC = in[3];
        s.outH = out[1];
        s.outW = out[2];
        s.outC = out[3];
        s.kernelH = filter[1];
        s.kernelW = filter[2];
        s.strideH = op.strideH;
        s.strideW = op.strideW;
        if (op.padding == TfliteModel::Padding::same) {
            s.padTop = std::max(0, (s.outH - 1) * s.strideH + s.kernelH - s.inH) / 2;
            s.padLeft = std::max(0, (s.outW - 1) * s.strideW + s.kernelW - s.inW) / 2;
        }
        shapes.push_back(s);
    }
    const auto work = [](const tk::ConvShape& s) { return double(s.outH) * s.outW * s.outC * double(s.depth()); };
    std::stable_sort(shapes.begin(), shapes.end(), [&](const auto& a, const auto& b) { return work(a) > work(b); });
    shapes.resize(std::min(shapes.size(), count));
    return shapes;
}

const std::vector<tk::ConvShape>& landmarkConvolutions() {
    static const std::vector<tk::ConvShape> shapes = largestConvolutions("hand_landmark_full.tflite", 5);
    return shapes;
}

std::vector<float> benchValues(std::size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (float& v : values)
        v = dist(engine);
    return values;
}

struct ConvData {
    tk::ConvShape shape;
    std::size_t pixels = 0, depth = 0;
    std::vector<float> image, weights, packed, bias, columns, output;
};

void prepareConv(const tk::ConvShape& shape, ConvData& d) {
    d.shape = shape;
    d.pixels = std::size_t(d.shape.outH) * d.shape.outW;
    d.depth = d.shape.depth();
    d.image = benchValues(std::size_t(d.shape.inH) * d.shape.inW * d.shape.inC, 1);
    d.weights = benchValues(std::size_t(d.shape.outC) * d.depth, 2);
    d.packed = tk::packWeights(d.weights.data(), std::size_t(d.shape.outC), d.depth);
    d.bias.assign(std::size_t(d.shape.outC), 0.0f);
    d.columns.resize(d.pixels * d.depth);
    tk::im2col(d.shape, d.image.data(), 0, d.pixels, d.columns.data());
    d.output.resize(d.pixels * std::size_t(d.shape.outC));
}

// Ours: im2col (where the convolution is not pointwise) and the blocked
// matrix product; Eigen's product of the same matrices: the im2col rows
// times the weights' transpose. Compared shape by shape in alternated rounds.
void compareKernels(const bench::PairedRounds& rounds) {
    const auto& shapes = landmarkConvolutions();
    if (shapes.empty()) {
        std::printf("kernels: the hand models are not installed; run scripts/setup\n");
        return;
    }
    const bool v3 = __builtin_cpu_supports("x86-64-v3");
    const auto eigen = v3 ? eigenProduct_v3 : eigenProduct_baseline;
    std::printf("kernels, one thread: ours (its %s version) against Eigen built for %s\n",
                v3 ? "AVX2" : "baseline", v3 ? "x86-64-v3" : "x86-64");
    for (const tk::ConvShape& shape : shapes) {
        ConvData d;
        prepareConv(shape, d);
        const std::vector<bench::Side> sides{
            {"ours",
             [&d] {
                 if (d.shape.isPointwise()) {
                     tk::gemm(d.image.data(), d.depth, d.pixels, d.depth, d.packed.data(),
                              std::size_t(d.shape.outC), d.bias.data(), d.output.data(), -1e30f, 1e30f);
                 } else {
                     tk::im2col(d.shape, d.image.data(), 0, d.pixels, d.columns.data());
                     tk::gemm(d.columns.data(), d.depth, d.pixels, d.depth, d.packed.data(),
                              std::size_t(d.shape.outC), d.bias.data(), d.output.data(), -1e30f, 1e30f);
                 }
                 benchmark::DoNotOptimize(d.output.data());
             }},
            {"Eigen",
             [&d, eigen] {
                 eigen(d.shape.isPointwise() ? d.image.data() : d.columns.data(), d.weights.data(),
                       d.output.data(), d.pixels, d.depth, std::size_t(d.shape.outC));
                 benchmark::DoNotOptimize(d.output.data());
             }},
        };
        const auto times = rounds.run(sides);
        std::printf("%dx%dx%d -> %dx%dx%d, kernel %dx%d stride %d:\n", shape.inH, shape.inW, shape.inC, shape.outH,
                    shape.outW, shape.outC, shape.kernelH, shape.kernelW, shape.strideH);
        rounds.printSides(sides, times);
        bench::printRatio("  ours / Eigen", bench::ratios(times[0], times[1]), "goal <= 1.3");
    }
}

}  // namespace

// One whole invoke of a model: range(0) picks the model, range(1) the threads.
static void BM_ModelInvoke(benchmark::State& state) {
    static const char* const kFiles[] = {"hand_landmark_full.tflite", "hand_landmark_lite.tflite",
                                         "palm_detection_full.tflite", "palm_detection_lite.tflite"};
    const char* file = kFiles[state.range(0)];
    if (!QFileInfo::exists(benchModelPath(file))) {
        state.SkipWithError("the hand models are not installed; run scripts/setup");
        return;
    }
    TfliteInterpreter interpreter(TfliteModel::load(benchModelPath(file)), int(state.range(1)));
    const std::vector<int> shape = interpreter.inputShape(0);
    std::vector<float> picture = benchValues(std::size_t(shape[1]) * shape[2] * shape[3], 3);
    for (float& v : picture)
        v = 0.5f + 0.5f * v;  // 0…1, as the models take pictures
    std::copy(picture.begin(), picture.end(), interpreter.input(0));
    for (auto _ : state)
        interpreter.invoke();
    state.SetLabel(QStringLiteral("%1, %2 thread(s)").arg(QLatin1String(file)).arg(state.range(1)).toStdString());
}
BENCHMARK(BM_ModelInvoke)->ArgsProduct({{0, 1, 2, 3}, {1, 2}})->Unit(benchmark::kMillisecond);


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
    compareKernels(bench::PairedRounds(app.arguments()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

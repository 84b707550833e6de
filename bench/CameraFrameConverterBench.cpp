// The camera thread's per-frame work: one 1280 × 720 picture from the
// webcam's format to BGRA. At 30 frames a second a frame may take 33 ms in all.
#include "platform/CameraFrameConverter.h"
#include "MjpegPicture.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace rendivo;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::vector<std::uint8_t> yuyvPicture() {
    // YUYV packs two bytes per pixel: 1280 × 720 × 2 = 1,843,200 bytes.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(kWidth) * kHeight * 2);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    return data;
}

std::vector<std::uint8_t> mjpegPicture() {
    return bench::mjpegPicture(kWidth, kHeight,
                               [](int p, int x, int y) { return static_cast<std::uint8_t>(x / 4 + y / 3 + p * 40); });
}

}  // namespace

static void BM_CameraYuyvToBgra720p(benchmark::State& state) {
    const auto picture = yuyvPicture();
    // The picture and the converter are made once, outside the loop, so only convert is timed.
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::YUYV, kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(picture.data(), picture.size(), 0));
    // One item per frame lets the rate be read against 30 frames a second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraYuyvToBgra720p)->Unit(benchmark::kMillisecond);

static void BM_CameraMjpegToBgra720p(benchmark::State& state) {
    const auto picture = mjpegPicture();
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::MJPEG, kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(picture.data(), picture.size(), 0));
    state.SetItemsProcessed(state.iterations());
    // Records the compressed size, since decode time depends on it.
    state.counters["jpeg_bytes"] = static_cast<double>(picture.size());
}
BENCHMARK(BM_CameraMjpegToBgra720p)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

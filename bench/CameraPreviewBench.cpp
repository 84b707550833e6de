// The New Recording screen's camera preview, per frame: one 640 × 480 camera
// picture (MJPEG, decoded to BGRA as the camera thread does) made into the
// mirrored 56 × 36 picture of the view at device pixel ratio 1 and 2,
// against libswscale alone scaling the same decoded frame to the same size.
// The preview runs while the presenter frames the shot, so it should cost
// little more than the bare scale.
#include "platform/CameraFrameConverter.h"
#include "platform/CameraPreviewScaler.h"
#include "platform/FfmpegUtil.h"

#include "MjpegPicture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace rendivo;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kViewWidth = 56;
constexpr int kViewHeight = 36;

// A webcam-like test picture: soft gradients with a bright disc off centre.
std::vector<std::uint8_t> mjpegPicture() {
    return bench::mjpegPicture(kWidth, kHeight, [](int p, int x, int y) -> std::uint8_t {
        if (p > 0)
            return static_cast<std::uint8_t>(100 + p * 20 + x / 16);
        return std::hypot(x - 400.0, y - 200.0) < 90 ? 235 : static_cast<std::uint8_t>(40 + (x + y) * 150 / (kWidth + kHeight));
    });
}

VideoFrame decodedPicture() {
    const auto picture = mjpegPicture();
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::MJPEG, kWidth, kHeight);
    return *converter.convert(picture.data(), picture.size(), 0);
}

QSize viewPixels(const benchmark::State& state) {
    const int ratio = static_cast<int>(state.range(0));
    return QSize(kViewWidth * ratio, kViewHeight * ratio);
}

}  // namespace

// What the preview does with each frame the camera hands it.
static void BM_PreviewPicture(benchmark::State& state) {
    const VideoFrame frame = decodedPicture();
    const QSize target = viewPixels(state);
    CameraPreviewScaler scaler;
    for (auto _ : state)
        benchmark::DoNotOptimize(scaler.scale(frame, target, CameraPreviewScaler::Mirroring::horizontal));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreviewPicture)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// libswscale alone: the whole decoded frame to the same size, into a buffer made once.
static void BM_SwscaleAlone(benchmark::State& state) {
    const VideoFrame frame = decodedPicture();
    const QSize target = viewPixels(state);
    ffmpeg::SwsContextPtr scaler = ffmpeg::makeSwsContext(kWidth, kHeight, AV_PIX_FMT_BGRA, target.width(),
                                                          target.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(target.width()) * target.height() * 4);
    const std::uint8_t* src[4] = {frame.planes[0].data, nullptr, nullptr, nullptr};
    const int srcStride[4] = {frame.planes[0].stride, 0, 0, 0};
    std::uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {target.width() * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(scaler.get(), src, srcStride, 0, kHeight, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SwscaleAlone)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// For scale: the camera thread's whole work per frame, decoding included.
static void BM_PreviewFromMjpeg(benchmark::State& state) {
    const auto picture = mjpegPicture();
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::MJPEG, kWidth, kHeight);
    const QSize target = viewPixels(state);
    CameraPreviewScaler scaler;
    for (auto _ : state) {
        const auto frame = converter.convert(picture.data(), picture.size(), 0);
        benchmark::DoNotOptimize(scaler.scale(*frame, target, CameraPreviewScaler::Mirroring::horizontal));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreviewFromMjpeg)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The camera thread's per-frame work: one 1280 × 720 picture from the
// webcam's format to BGRA. At 30 frames a second a frame may take 33 ms in all.
#include "platform/CameraFrameConverter.h"
#include "platform/FfmpegUtil.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace rendivo;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::vector<std::uint8_t> yuyvPicture() {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(kWidth) * kHeight * 2);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    return data;
}

std::vector<std::uint8_t> mjpegPicture() {
    using namespace rendivo::ffmpeg;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    CodecContextPtr encoder = makeCodecContext(codec);
    encoder->width = kWidth;
    encoder->height = kHeight;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ422P;  // what most webcams send
    encoder->time_base = AVRational{1, 30};
    check(avcodec_open2(encoder.get(), codec, nullptr), "avcodec_open2");
    FramePtr frame = makeFrame();
    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = AV_PIX_FMT_YUVJ422P;
    check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < frame->linesize[p]; ++x)
                frame->data[p][y * frame->linesize[p] + x] = static_cast<std::uint8_t>(x / 4 + y / 3 + p * 40);
    frame->pts = 0;
    check(avcodec_send_frame(encoder.get(), frame.get()), "avcodec_send_frame");
    check(avcodec_send_frame(encoder.get(), nullptr), "avcodec_send_frame");
    PacketPtr packet = makePacket();
    std::vector<std::uint8_t> out;
    while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return out;
}

}  // namespace

static void BM_CameraYuyvToBgra720p(benchmark::State& state) {
    const auto picture = yuyvPicture();
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::YUYV, kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(picture.data(), picture.size(), 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraYuyvToBgra720p)->Unit(benchmark::kMillisecond);

static void BM_CameraMjpegToBgra720p(benchmark::State& state) {
    const auto picture = mjpegPicture();
    CameraFrameConverter converter(CameraFrameConverter::InputFormat::MJPEG, kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(picture.data(), picture.size(), 0));
    state.SetItemsProcessed(state.iterations());
    state.counters["jpeg_bytes"] = static_cast<double>(picture.size());
}
BENCHMARK(BM_CameraMjpegToBgra720p)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

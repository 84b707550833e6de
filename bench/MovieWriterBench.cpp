// Throughput of the track writer's platform movie writer for 1920×1080 BGRA
// screen-like frames (a static desktop with a moving window), in HEVC and in
// H.264, with the settings of a 60 fps screen segment.
//
//   BM_ScreenWriterThroughput: frames appended as fast as the writer takes
//     them; "fps" is what it sustains end to end (conversion, encoding, muxing).
//   BM_ScreenWriterRealTime: frames offered at 60 fps for 10 s as a capture
//     queue would; "dropped" counts frames refused as not ready.
//
// Run pinned to two cores through bench/movie_writer_vs_ffmpeg.sh, which also
// encodes the same frames with the ffmpeg command line. With --write-raw=PATH
// the program only writes its 60 distinct frames as raw BGRA and exits.

#include "platform/FfmpegMovieWriter.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrameRate = 60;
constexpr int kDistinctFrames = 60;
constexpr HostTimeNs kSecond = 1'000'000'000;

// The bit rate of a 1080p60 screen segment: 60 × 1920 × 1080 × 0.08.
constexpr std::int64_t kBitrate = static_cast<std::int64_t>(60.0 * (1920 * 1080) * 0.08);

// A desktop: panels, text-like rows, and a 480×320 window moving across it.
std::vector<VideoFrame> makeFrames() {
    VideoFrame desktop = VideoFrame::allocate(PixelFormat::BGRA, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = desktop.planes[0].data + static_cast<std::ptrdiff_t>(y) * desktop.planes[0].stride;
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t v = 236;
            if (x < 260)
                v = 52;  // side bar
            else if (y < 40)
                v = 70;  // title bar
            else if ((y / 18) % 2 == 0 && ((x * 7 + y * 13) % 11) < 6 && (x % 300) < 240)
                v = 30;  // "text"
            row[4 * x + 0] = v;
            row[4 * x + 1] = v;
            row[4 * x + 2] = static_cast<std::uint8_t>(v > 200 ? v : v + 10);
            row[4 * x + 3] = 255;
        }
    }
    std::vector<VideoFrame> frames;
    for (int i = 0; i < kDistinctFrames; ++i) {
        VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, kWidth, kHeight);
        std::memcpy(frame.planes[0].data, desktop.planes[0].data,
                    static_cast<std::size_t>(frame.planes[0].stride) * kHeight);
        const int wx = 300 + i * 20, wy = 200 + i * 8;
        for (int y = wy; y < wy + 320; ++y) {
            auto* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
            for (int x = wx; x < wx + 480; ++x) {
                const bool border = y < wy + 28 || x == wx || x == wx + 479 || y == wy + 319;
                row[4 * x + 0] = border ? 90 : static_cast<std::uint8_t>(250 - ((x - wx) / 12) * 3);
                row[4 * x + 1] = border ? 60 : 250;
                row[4 * x + 2] = border ? 40 : static_cast<std::uint8_t>(200 + ((y - wy) % 40));
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

const std::vector<VideoFrame>& frames() {
    static const std::vector<VideoFrame> pool = makeFrames();
    return pool;
}

VideoFrame frameAt(int index) {
    VideoFrame frame = frames()[index % kDistinctFrames];  // shares the pixels
    frame.presentationTimeNs = static_cast<HostTimeNs>(index) * kSecond / kFrameRate;
    return frame;
}

std::unique_ptr<MovieWriter> makeWriter(const QString& path, VideoCodec codec) {
    auto writer = std::make_unique<FfmpegMovieWriter>(path, MovieWriter::Options{});
    if (!writer->addTrack(MovieWriter::VideoTrack{kWidth, kHeight, kFrameRate, codec, kBitrate, 2 * kFrameRate}) ||
        !writer->startWriting())
        throw std::runtime_error("cannot start the writer");
    return writer;
}

void BM_ScreenWriterThroughput(benchmark::State& state) {
    const VideoCodec codec = state.range(0) == 0 ? VideoCodec::HEVC : VideoCodec::H264;
    const int count = static_cast<int>(state.range(1));
    frames();
    QTemporaryDir dir;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto writer = makeWriter(dir.filePath(QStringLiteral("screen.mov")), codec);
        for (int i = 0; i < count; ++i) {
            while (!writer->append(frameAt(i)))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!writer->finish())
            state.SkipWithError("finish failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                               benchmark::Counter::kIsRate);
    state.SetLabel(codec == VideoCodec::HEVC ? "hevc" : "h264");
}

void BM_ScreenWriterRealTime(benchmark::State& state) {
    const VideoCodec codec = state.range(0) == 0 ? VideoCodec::HEVC : VideoCodec::H264;
    const int count = kFrameRate * 10;
    frames();
    QTemporaryDir dir;
    int dropped = 0;
    for (auto _ : state) {
        auto writer = makeWriter(dir.filePath(QStringLiteral("screen.mov")), codec);
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(begin + std::chrono::nanoseconds(static_cast<std::int64_t>(i) * kSecond /
                                                                            kFrameRate));
            if (!writer->isReadyForMoreInput() || !writer->append(frameAt(i)))
                ++dropped;
        }
        const auto finishBegin = std::chrono::steady_clock::now();
        if (!writer->finish())
            state.SkipWithError("finish failed");
        state.counters["finishMs"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - finishBegin).count();
    }
    state.counters["dropped"] = dropped;
    state.counters["offered"] = count;
    state.SetLabel(codec == VideoCodec::HEVC ? "hevc" : "h264");
}

}  // namespace

BENCHMARK(BM_ScreenWriterThroughput)
    ->ArgNames({"h264", "frames"})
    ->Args({0, 600})
    ->Args({1, 600})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(BM_ScreenWriterRealTime)->ArgName("h264")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-raw=", 12) == 0) {
            std::FILE* out = std::fopen(argv[i] + 12, "wb");
            if (!out)
                return 1;
            for (const VideoFrame& frame : frames())
                for (int y = 0; y < kHeight; ++y)
                    std::fwrite(frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride, 4,
                                kWidth, out);
            return std::fclose(out) == 0 ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

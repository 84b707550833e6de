// Time to make a take's thumbnail from its first screen file: open the
// movie, seek to the key frame at or before 1 s, decode one frame, fit it
// within 640 × 640 and write "thumbnail.jpg".
//
//   BM_GenerateThumbnail: one thumbnail of the "screen.mov" in the folder
//     named by RENDIVO_THUMBNAIL_FOLDER.
//
// With --write-movie=FOLDER [--seconds=N] the program only writes a
// 1920×1080 30 fps HEVC "screen.mov" of N seconds (default 600) into FOLDER
// with our movie writer and exits; with --thumbnail-of=FOLDER it only makes
// that folder's thumbnail once and exits (a whole process, as a command
// line tool's). bench/thumbnail_vs_ffmpeg.sh times that against the ffmpeg
// command line on the same file.

#include "platform/FfmpegMovieWriter.h"
#include "platform/FfmpegVideoFrameReader.h"
#include "recording/TakeThumbnail.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrameRate = 30;
constexpr int kDistinctFrames = 30;
constexpr HostTimeNs kSecond = 1'000'000'000;

// A desktop with a window moving across it.
std::vector<VideoFrame> makeFrames() {
    std::vector<VideoFrame> frames;
    for (int i = 0; i < kDistinctFrames; ++i) {
        VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
            for (int x = 0; x < kWidth; ++x) {
                const bool window = x >= 300 + i * 20 && x < 780 + i * 20 && y >= 200 + i * 8 && y < 520 + i * 8;
                const std::uint8_t v = window ? 250 : (x < 260 ? 52 : ((y / 18) % 2 == 0 && x % 300 < 240 ? 40 : 236));
                row[4 * x + 0] = v;
                row[4 * x + 1] = v;
                row[4 * x + 2] = window ? 200 : v;
                row[4 * x + 3] = 255;
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

void writeMovie(const QString& folder, int seconds) {
    QDir().mkpath(folder);
    const std::vector<VideoFrame> frames = makeFrames();
    FfmpegMovieWriter writer(QDir(folder).filePath(QStringLiteral("screen.mov")), MovieWriter::Options{});
    const std::int64_t bitrate = static_cast<std::int64_t>(kFrameRate * double(kWidth * kHeight) * 0.08);
    if (!writer.addTrack(MovieWriter::VideoTrack{kWidth, kHeight, kFrameRate, VideoCodec::HEVC, bitrate,
                                                 2 * kFrameRate}) ||
        !writer.startWriting())
        throw std::runtime_error("cannot start the writer");
    for (int i = 0; i < seconds * kFrameRate; ++i) {
        VideoFrame frame = frames[static_cast<std::size_t>(i % kDistinctFrames)];
        frame.presentationTimeNs = static_cast<HostTimeNs>(i) * kSecond / kFrameRate;
        while (!writer.isReadyForMoreInput() || !writer.append(frame))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!writer.finish())
        throw std::runtime_error("cannot finish the movie");
}

void BM_GenerateThumbnail(benchmark::State& state) {
    const char* folder = std::getenv("RENDIVO_THUMBNAIL_FOLDER");
    if (!folder) {
        state.SkipWithError("RENDIVO_THUMBNAIL_FOLDER is not set");
        return;
    }
    const FfmpegVideoFrameReader reader;
    for (auto _ : state) {
        if (!TakeThumbnail::generateBlocking(reader, QString::fromLocal8Bit(folder), QStringLiteral("screen.mov"), 1.0))
            state.SkipWithError("no thumbnail");
    }
}
BENCHMARK(BM_GenerateThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QString movieFolder;
    QString thumbnailFolder;
    int seconds = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-movie=", 14) == 0)
            movieFolder = QString::fromLocal8Bit(argv[i] + 14);
        else if (std::strncmp(argv[i], "--thumbnail-of=", 15) == 0)
            thumbnailFolder = QString::fromLocal8Bit(argv[i] + 15);
        else if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atoi(argv[i] + 10);
    }
    if (!movieFolder.isEmpty()) {
        writeMovie(movieFolder, seconds);
        return 0;
    }
    if (!thumbnailFolder.isEmpty()) {
        const FfmpegVideoFrameReader reader;
        return TakeThumbnail::generateBlocking(reader, thumbnailFolder, QStringLiteral("screen.mov"), 1.0) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Time and peak memory of decoding large library images. A thumbnail (longest
// side 400) and a board image (4096) are decoded straight to their reduced
// size, so their peak stays far below the full-size image a plain decode
// holds; an image over the budget costs nothing but its header.
//
// Peak memory is the growth of the process's resident high-water mark
// (VmHWM in /proc/self/status, reset through /proc/self/clear_refs before
// each benchmark) over the resident size when it started, reported as the
// counter "peakMiB". Build without sanitizers for meaningful figures:
//   cmake -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target ImageDecodingBench
#include "storage/ImageDecoding.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace rendivo;

namespace {

constexpr int kSide = 8000;  // 64,000,000 pixels: within the board's budget

struct Files {
    QTemporaryDir dir;
    QString png;
    QString jpeg;
    QString huge;  // 10,000 × 9,000: over the budget
};
Files* files = nullptr;

void write(const QString& path, const QImage& image, const char* format) {
    QImageWriter writer(path, format);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        std::exit(1);
    }
}

void makeFiles() {
    files = new Files;
    files->png = files->dir.filePath("large.png");
    files->jpeg = files->dir.filePath("large.jpg");
    files->huge = files->dir.filePath("huge.png");
    {
        // Flat colour with a few stripes, so the encoders have some work to do.
        QImage image(kSide, kSide, QImage::Format_RGB32);
        image.fill(QColor(40, 127, 117));
        for (int y = 0; y < kSide; y += 97)
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), kSide, qRgb(240, 240, 230));
        write(files->png, image, "png");
        write(files->jpeg, image, "jpeg");
    }
    QImage mono(10000, 9000, QImage::Format_Mono);
    mono.fill(0);
    write(files->huge, mono, "png");
}

qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void measure(benchmark::State& state, const std::function<std::optional<QImage>()>& decode) {
    // One run first, so that loading the image plugins does not count.
    const auto first = decode();
    malloc_trim(0);
    if (!resetPeak()) {
        state.SkipWithError("cannot reset the peak memory mark (/proc/self/clear_refs)");
        return;
    }
    const qint64 baseline = statusKiB("VmRSS");
    for (auto _ : state) {
        auto image = decode();
        benchmark::DoNotOptimize(image);
    }
    const qint64 peak = statusKiB("VmHWM");
    state.counters["peakMiB"] = double(peak - baseline) / 1024.0;
    state.counters["width"] = first ? first->width() : 0;
    state.counters["height"] = first ? first->height() : 0;
}

void BM_PngThumbnail(benchmark::State& state) {
    measure(state, [] { return ImageDecoding::decodeBounded(files->png, ImageDecoding::kBoardPixelBudget,
                                                            ImageDecoding::kThumbnailLargestSide); });
}
void BM_PngBoardImage(benchmark::State& state) {
    measure(state, [] { return ImageDecoding::decodeBounded(files->png, ImageDecoding::kBoardPixelBudget,
                                                            ImageDecoding::kBoardLargestSide); });
}
void BM_PngFullDecode(benchmark::State& state) {
    measure(state, []() -> std::optional<QImage> { return QImage(files->png); });
}
void BM_JpegThumbnail(benchmark::State& state) {
    measure(state, [] { return ImageDecoding::decodeBounded(files->jpeg, ImageDecoding::kBoardPixelBudget,
                                                            ImageDecoding::kThumbnailLargestSide); });
}
void BM_JpegFullDecode(benchmark::State& state) {
    measure(state, []() -> std::optional<QImage> { return QImage(files->jpeg); });
}
void BM_RefusedOverBudget(benchmark::State& state) {
    measure(state, [] { return ImageDecoding::decodeBounded(files->huge, ImageDecoding::kBoardPixelBudget,
                                                            ImageDecoding::kBoardLargestSide); });
}

BENCHMARK(BM_PngThumbnail)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PngBoardImage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PngFullDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JpegThumbnail)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JpegFullDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefusedOverBudget)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The refusal is logged once per decode; keep the report readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*.projects.critical=false"));
    makeFiles();
    malloc_trim(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete files;
    return 0;
}

// The whiteboard recorder's whole cost while a take runs, against the screen
// track's writer of the same kind: the process's CPU time over
// RENDIVO_BENCH_SECONDS (default 60) of
//  - the recorder at 30 fps on its real timer with a board that changes every
//    frame (a growing stroke and a moving laser pointer on a board of 100
//    strokes and 5 images),
//  - the same recorder with a board that stays still,
//  - a SampleWriter of the same kind (2048 × 1280, 30 fps, H.264, the same
//    bit rate) fed moving FakeScreenSource-like frames at 30 fps.
// Goals: changing ÷ peer ≤ 1.5, idle ÷ peer ≤ 0.15. bench/whiteboard_recorder.sh
// runs it pinned to two cores.

#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "platform/SystemTimeSource.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardRecorder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace rendivo;

namespace {

constexpr int kFrameRate = 30;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int benchSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("RENDIVO_BENCH_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 60;
}

QTemporaryDir& benchFolder() {
    static QTemporaryDir dir;
    return dir;
}

QString writeImage(int index) {
    QImage image(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + 20 * index) % 256, (y * 3 / 4) % 256, (x + y + 40 * index) % 256);
    }
    const QString path = benchFolder().filePath(QStringLiteral("image-%1.png").arg(index));
    QImageWriter(path, "png").write(image);
    return path;
}

WhiteboardDocument boardOf100Strokes() {
    WhiteboardDocument board;
    for (int i = 0; i < 5; ++i)
        board.items.push_back(WhiteboardImage{QUuid::createUuid(), QUrl::fromLocalFile(writeImage(i)),
                                              QRectF(60 + 300 * i, 60 + 40 * (i % 3), 280, 190), 1.5});
    for (int s = 0; s < 100; ++s) {
        WhiteboardStroke stroke{QUuid::createUuid(), {}, WhiteboardColor{(s % 5) / 5.0, (s % 7) / 7.0, 0.3},
                                2.0 + (s % 7) * 2};
        const double x0 = 20 + (s * 37) % 1500, y0 = 300 + (s * 53) % 650;
        for (int p = 0; p < 100; ++p)
            stroke.points.emplace_back(x0 + p * 0.8 + 12 * std::sin(p * 0.2 + s), y0 + 25 * std::cos(p * 0.13 + s));
        board.strokes.push_back(std::move(stroke));
    }
    return board;
}

enum class Board { changing, idle };

// Runs the recorder for `seconds` on its real timer; answers the CPU seconds.
double runRecorder(Board kind, int seconds) {
    SystemTimeSource time;
    RecordingClock clock;
    BoardRecorderSettings settings;
    settings.outputPath = benchFolder().filePath(QStringLiteral("whiteboard.mov"));
    settings.clock = &clock;
    const WhiteboardDocument board = boardOf100Strokes();
    auto recorder = WhiteboardRecorder::make(settings, board.canvasSize, time, WhiteboardImageCache::shared());
    recorder->update(board, std::nullopt, std::nullopt);
    QCoreApplication::processEvents();

    const double before = cpuSeconds();
    recorder->start();
    clock.lock().start();
    int frame = 0;
    WhiteboardStroke growing{QUuid::createUuid(), {}, WhiteboardColor{0.9, 0.2, 0.2}, 6};
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, [&] {
        ++frame;
        growing.points.append(QPointF(100 + (frame * 3) % 1400, 200 + 80 * std::sin(frame * 0.05)));
        recorder->update(board, growing, std::nullopt);
        WhiteboardPointer pointer;
        for (int i = 0; i < 12; ++i)
            pointer.trail.emplace_back(400 + 6 * ((frame + i) % 200), 500 + 40 * std::sin((frame + i) * 0.3));
        pointer.point = pointer.trail.back();
        recorder->updatePointer(pointer);
    });
    if (kind == Board::changing)
        changes.start(1000 / kFrameRate);
    // Waits in the event loop, as the application's GUI thread does.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    changes.stop();
    QCoro::waitFor(recorder->stop());
    return cpuSeconds() - before;
}

// The screen track's writer of the same kind fed a moving picture at 30 fps.
double runPeerWriter(int seconds) {
    const QSize size = whiteboardVideoSize(WhiteboardDocument::defaultCanvasSize());
    const double before = cpuSeconds();
    SampleWriter writer(benchFolder().filePath(QStringLiteral("peer.mov")),
                        SampleWriter::Kind::video(size.width(), size.height(), kFrameRate, VideoCodec::H264,
                                                  WhiteboardRecorder::bitrateFor(size, kFrameRate)),
                        QStringLiteral("peer"), 2.0);
    const int frames = seconds * kFrameRate;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < frames; ++i) {
        // A screen's moving picture: a bar sweeping over a gradient, as the fake screen draws it.
        VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, size.width(), size.height());
        for (int y = 0; y < frame.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(frame.planes[0].data + y * frame.planes[0].stride);
            for (int x = 0; x < frame.width; ++x)
                row[x] = 0xff000000u | (std::uint32_t((x + i * 8) & 0xff) << 16) | (std::uint32_t(y & 0xff) << 8)
                    | std::uint32_t(((x / 64 + i) % 32 == 0) ? 0xff : 0x40);
        }
        writer.append(frame, MediaTime::fromNanoseconds(std::int64_t(i) * kNanosecondsPerSecond / kFrameRate));
        const qint64 due = std::int64_t(i + 1) * 1000 / kFrameRate;
        while (wall.elapsed() < due)
            QThread::msleep(1);
    }
    writer.finish();
    return cpuSeconds() - before;
}

void BM_WhiteboardRecorderAgainstPeer(benchmark::State& state) {
    const int seconds = benchSeconds();
    for (auto _ : state) {
        const double changing = runRecorder(Board::changing, seconds);
        const double idle = runRecorder(Board::idle, seconds);
        const double peer = runPeerWriter(seconds);
        state.counters["changing_cpu_s"] = changing;
        state.counters["idle_cpu_s"] = idle;
        state.counters["peer_cpu_s"] = peer;
        state.counters["changing_over_peer"] = changing / peer;  // goal ≤ 1.5
        state.counters["idle_over_peer"] = idle / peer;          // goal ≤ 0.15
    }
}

BENCHMARK(BM_WhiteboardRecorderAgainstPeer)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.capture.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

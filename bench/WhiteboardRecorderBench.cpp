// The whiteboard recorder's whole cost while a take runs, against a writer of
// the same kind encoding the same pictures: the process's CPU time over
// RENDIVO_BENCH_SECONDS (default 20) of
//  - the recorder at 30 fps on its real timer with a board that changes every
//    frame (a growing stroke and a moving laser pointer on a board of 100
//    strokes and 5 images),
//  - the same recorder with a board that stays still,
//  - the peer: a SampleWriter with the recorder's own writer settings
//    (WhiteboardRecorder::writerKind: 2048 × 1280, 30 fps, H.264, the same
//    bit rate, the encoder that holds no frame back) fed, at 30 fps, pictures
//    of that changing board drawn before its clock starts, so that it encodes
//    what the recorder encodes and the difference is the recorder's own
//    drawing and timing.
// The runs go in pairs whose order alternates (at least 3, the benchmark's
// argument), and each ratio is printed as least/median/largest beside its
// goal: changing ÷ peer ≤ 1.5, idle ÷ peer ≤ 0.15.
// bench/whiteboard_recorder.sh runs it pinned to two cores.

#include "PairedRuns.h"

#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "platform/SystemTimeSource.h"
#include "render/SharedDrawing.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardRecorder.h"
#include "whiteboard/WhiteboardRenderer.h"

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
#include <vector>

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
    return ok && seconds > 0 ? seconds : 20;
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

// What moves on the changing board at `frame`: the stroke, a point longer
// every frame, and the laser pointer.
void changeBoard(int frame, WhiteboardStroke& growing, WhiteboardPointer& pointer) {
    growing.points.append(QPointF(100 + (frame * 3) % 1400, 200 + 80 * std::sin(frame * 0.05)));
    pointer = WhiteboardPointer{};
    pointer.style = PointerStyle::laser;
    for (int i = 0; i < 12; ++i)
        pointer.trail.emplace_back(400 + 6 * ((frame + i) % 200), 500 + 40 * std::sin((frame + i) * 0.3));
    pointer.point = pointer.trail.back();
}

const WhiteboardDocument& board() {
    static const WhiteboardDocument document = boardOf100Strokes();
    return document;
}

// Runs the recorder for `seconds` on its real timer; answers the CPU seconds.
double runRecorder(Board kind, int seconds) {
    SystemTimeSource time;
    RecordingClock clock;
    BoardRecorderSettings settings;
    settings.outputPath = benchFolder().filePath(QStringLiteral("whiteboard.mov"));
    settings.clock = &clock;
    auto recorder = WhiteboardRecorder::make(settings, board().canvasSize, time, WhiteboardImageCache::shared());
    recorder->update(board(), std::nullopt, std::nullopt);
    QCoreApplication::processEvents();

    const double before = cpuSeconds();
    recorder->start();
    clock.lock().start();
    int frame = 0;
    WhiteboardStroke growing{QUuid::createUuid(), {}, WhiteboardColor{0.9, 0.2, 0.2}, 6};
    WhiteboardPointer pointer;
    QTimer changes;
    QObject::connect(&changes, &QTimer::timeout, [&] {
        changeBoard(++frame, growing, pointer);
        recorder->update(board(), growing, std::nullopt);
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

// Pictures of the changing board, drawn as the recorder draws them; the
// peer encodes them in a loop. Copies share their pixels.
const std::vector<VideoFrame>& changingBoardFrames() {
    static const std::vector<VideoFrame> frames = [] {
        constexpr int kDistinctFrames = 16;
        const QSize size = whiteboardVideoSize(board().canvasSize);
        std::vector<VideoFrame> made;
        WhiteboardStroke growing{QUuid::createUuid(), {}, WhiteboardColor{0.9, 0.2, 0.2}, 6};
        WhiteboardPointer pointer;
        for (int frame = 1; frame <= kDistinctFrames; ++frame) {
            changeBoard(frame, growing, pointer);
            VideoFrame picture = VideoFrame::allocate(PixelFormat::BGRA, size.width(), size.height());
            QImage image(picture.planes[0].data, size.width(), size.height(), picture.planes[0].stride,
                         QImage::Format_ARGB32_Premultiplied);
            useDrawingUnitsForText(image);
            QPainter painter(&image);
            drawWhiteboard(board(), growing, std::nullopt, pointer, board().canvasSize, QSizeF(size), painter,
                           WhiteboardImageCache::shared());
            made.push_back(picture);
        }
        return made;
    }();
    return frames;
}

// The writer of the same kind fed those pictures at 30 fps; `dropped`
// receives the frames its full queue refused (a peer that drops encodes
// less and looks cheaper).
double runPeerWriter(int seconds, int& dropped) {
    const std::vector<VideoFrame>& pictures = changingBoardFrames();
    const QSize size = whiteboardVideoSize(board().canvasSize);
    const double before = cpuSeconds();
    BoardRecorderSettings settings;
    settings.frameRate = kFrameRate;
    SampleWriter writer(benchFolder().filePath(QStringLiteral("peer.mov")),
                        WhiteboardRecorder::writerKind(size, settings), QStringLiteral("peer"),
                        WhiteboardRecorder::kFragmentIntervalSeconds);
    const int frames = seconds * kFrameRate;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < frames; ++i) {
        VideoFrame frame = pictures[size_t(i) % pictures.size()];
        frame.presentationTimeNs = std::int64_t(i) * kNanosecondsPerSecond / kFrameRate;
        writer.append(frame, MediaTime::fromNanoseconds(frame.presentationTimeNs));
        const qint64 due = std::int64_t(i + 1) * 1000 / kFrameRate;
        while (wall.elapsed() < due)
            QThread::msleep(1);
    }
    writer.finish();
    dropped = writer.summary().droppedCount;
    return cpuSeconds() - before;
}

void BM_WhiteboardRecorderAgainstPeer(benchmark::State& state) {
    const int seconds = benchSeconds();
    const int pairs = static_cast<int>(state.range(0));
    changingBoardFrames();  // drawn before any clock runs
    std::vector<double> changing, idle, peer, peerDropped;
    for (auto _ : state) {
        bench::runAlternated(
            pairs,
            [&](int) {
                changing.push_back(runRecorder(Board::changing, seconds));
                idle.push_back(runRecorder(Board::idle, seconds));
            },
            [&](int) {
                int dropped = 0;
                peer.push_back(runPeerWriter(seconds, dropped));
                peerDropped.push_back(dropped);
            });
    }
    std::vector<double> changingRatios, idleRatios;
    for (int pair = 0; pair < pairs; ++pair) {
        changingRatios.push_back(changing[size_t(pair)] / peer[size_t(pair)]);
        idleRatios.push_back(idle[size_t(pair)] / peer[size_t(pair)]);
    }
    std::printf("\n%-22s %-20s %-20s %s\n", "run", "CPU s", "÷ peer", "goal");
    std::printf("%-22s %-20s %-20s %s\n", "recorder, changing", bench::spreadText(bench::spreadOf(changing)).c_str(),
                bench::spreadText(bench::spreadOf(changingRatios)).c_str(), "<= 1.5");
    std::printf("%-22s %-20s %-20s %s\n", "recorder, still board", bench::spreadText(bench::spreadOf(idle)).c_str(),
                bench::spreadText(bench::spreadOf(idleRatios), 3).c_str(), "<= 0.15");
    std::printf("%-22s %-20s (frames dropped %s of %d)\n", "peer writer", bench::spreadText(bench::spreadOf(peer)).c_str(),
                bench::spreadText(bench::spreadOf(peerDropped), 0).c_str(), seconds * kFrameRate);
    std::printf("(%d pairs of %d s, the recorder first in the even ones; min/median/max)\n\n", pairs, seconds);
    state.counters["changing_over_peer"] = bench::spreadOf(changingRatios).median;  // goal ≤ 1.5
    state.counters["idle_over_peer"] = bench::spreadOf(idleRatios).median;          // goal ≤ 0.15
}

BENCHMARK(BM_WhiteboardRecorderAgainstPeer)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.capture.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The whiteboard recorder's cost per frame: drawWhiteboard of a busy board
// (300 strokes of 100 points, 10 images from the cache, 20 texts, 20 arrows,
// 20 rectangles, a laser pointer with a 12-point trail) into a 2048 × 1280
// picture, against encoding such frames with the whiteboard's own writer
// settings (H.264, 2048 × 1280, 30 fps, 3,932,160 b/s) through SampleWriter.
// The goal: drawing costs no more than the encoder it feeds. Run both on one
// core, in one run:
//
//   taskset -c 2 build-release/bench/WhiteboardDrawBench
//
// Drawn as the recorder draws, with its kept picture of the committed board:
// a frame where only the pointer moved, a frame where the board gained a
// stroke, and a frame drawn whole (what any other change of the board
// costs, and what every frame cost before the picture was kept).
//
// Also the content view's paint at 1000 × 625, as the window shows it.

#include "capture/SampleWriter.h"
#include "render/SharedDrawing.h"
#include "whiteboard/WhiteboardContentView.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardLayerCache.h"
#include "whiteboard/WhiteboardRenderer.h"

#include <QApplication>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1280;
constexpr int kFrameRate = 30;
constexpr std::int64_t kBitrate = 3'932'160;
constexpr int kDistinctFrames = 30;

QTemporaryDir& imageFolder() {
    static QTemporaryDir dir;
    return dir;
}

// A photo-like picture: gradients and a few shapes.
QString writeImage(int index) {
    QImage image(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + 20 * index) % 256, (y * 3 / 4) % 256, (x + y + 40 * index) % 256);
    }
    QPainter painter(&image);
    painter.setBrush(QColor(240, 200, 60));
    painter.drawEllipse(QPointF(300 + 50 * index, 400), 180, 120);
    painter.end();
    const QString path = imageFolder().filePath(QStringLiteral("image-%1.png").arg(index));
    QImageWriter(path, "png").write(image);
    return path;
}

WhiteboardColor colorOf(int i) { return WhiteboardColor{(i % 5) / 5.0, (i % 7) / 7.0, (i % 3) / 3.0}; }

WhiteboardDocument busyBoard() {
    WhiteboardDocument board;
    for (int i = 0; i < 10; ++i) {
        const QRectF frame(60 + 150 * i, 60 + 40 * (i % 4), 300, 200);
        board.items.push_back(WhiteboardImage{QUuid::createUuid(), QUrl::fromLocalFile(writeImage(i)), frame, 1.5});
    }
    for (int i = 0; i < 20; ++i) {
        board.items.push_back(WhiteboardText{QUuid::createUuid(), QStringLiteral("Step %1: look here").arg(i + 1),
                                             QPointF(40 + 75 * i, 500 + 20 * (i % 10)), 18.0 + i % 4 * 8, colorOf(i)});
        board.items.push_back(WhiteboardArrow{QUuid::createUuid(), QPointF(100 + 70 * i, 900),
                                              QPointF(160 + 70 * i, 760 + 5 * i), colorOf(i + 1), 2.0 + i % 6});
        board.items.push_back(WhiteboardRectangle{QUuid::createUuid(), QRectF(30 + 78 * i, 300 + 10 * (i % 5), 120, 80),
                                                  colorOf(i + 2), 2.0 + i % 8});
    }
    for (int s = 0; s < 300; ++s) {
        WhiteboardStroke stroke{QUuid::createUuid(), {}, colorOf(s), 2.0 + (s % 7) * 2};
        const double x0 = 20 + (s * 37) % 1500, y0 = 20 + (s * 53) % 900;
        for (int p = 0; p < 100; ++p)
            stroke.points.emplace_back(x0 + p * 0.8 + 12 * std::sin(p * 0.2 + s), y0 + 25 * std::cos(p * 0.13 + s));
        board.strokes.push_back(std::move(stroke));
    }
    return board;
}

const WhiteboardDocument& board() {
    static const WhiteboardDocument document = busyBoard();
    return document;
}

WhiteboardPointer laserAt(int frame) {
    WhiteboardPointer pointer;
    pointer.style = PointerStyle::laser;
    for (int i = 0; i < 12; ++i)
        pointer.trail.emplace_back(400 + 8 * (frame + i), 500 + 40 * std::sin((frame + i) * 0.3));
    pointer.point = pointer.trail.back();
    return pointer;
}

QImage newFrame() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    useDrawingUnitsForText(image);
    return image;
}

void drawFrame(QImage& image, int frame, WhiteboardLayerCache* layers = nullptr,
               const WhiteboardDocument& document = board()) {
    QPainter painter(&image);
    drawWhiteboard(document, std::nullopt, std::nullopt, laserAt(frame), document.canvasSize, QSizeF(kWidth, kHeight),
                   painter, WhiteboardImageCache::shared(), layers);
}

// Only the pointer moves between frames.
void BM_WhiteboardDraw(benchmark::State& state) {
    QImage image = newFrame();
    WhiteboardLayerCache layers;
    drawFrame(image, 0, &layers);  // images decoded into the cache, the board kept
    int frame = 0;
    for (auto _ : state) {
        drawFrame(image, ++frame, &layers);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("per frame, 2048x1280");
}

// Every frame the board has one stroke more (the last one drawn committed).
void BM_WhiteboardDrawStrokeAdded(benchmark::State& state) {
    constexpr int kAdded = 200;
    std::vector<WhiteboardDocument> boards{board()};
    for (int i = 0; i < kAdded; ++i) {
        WhiteboardDocument next = boards.back();
        WhiteboardStroke stroke = board().strokes[i % board().strokes.size()];
        stroke.id = QUuid::createUuid();
        next.strokes.push_back(stroke);
        boards.push_back(std::move(next));
    }
    QImage image = newFrame();
    WhiteboardLayerCache layers;
    int frame = 0;
    for (auto _ : state) {
        if (frame % (kAdded + 1) == 0) {
            state.PauseTiming();
            drawFrame(image, frame, &layers, boards.front());
            ++frame;
            state.ResumeTiming();
        }
        drawFrame(image, frame, &layers, boards[frame % (kAdded + 1)]);
        ++frame;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("per frame, 2048x1280");
}

// The board drawn whole, as after an undo, an erase or a move.
void BM_WhiteboardDrawWhole(benchmark::State& state) {
    QImage image = newFrame();
    drawFrame(image, 0);
    int frame = 0;
    for (auto _ : state) {
        drawFrame(image, ++frame);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("per frame, 2048x1280");
}

// The recorder's frames, drawn before the clock starts; copies share them.
const std::vector<VideoFrame>& drawnFrames() {
    static const std::vector<VideoFrame> frames = [] {
        std::vector<VideoFrame> made;
        for (int i = 0; i < kDistinctFrames; ++i) {
            auto image = std::make_shared<QImage>(newFrame());
            drawFrame(*image, i);
            VideoFrame frame;
            frame.format = PixelFormat::BGRA;
            frame.width = kWidth;
            frame.height = kHeight;
            frame.planes[0] = VideoPlane{image->bits(), static_cast<int>(image->bytesPerLine())};
            frame.storage = image;
            made.push_back(frame);
        }
        return made;
    }();
    return frames;
}

void BM_WhiteboardEncode(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<VideoFrame>& frames = drawnFrames();
    QTemporaryDir dir;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        SampleWriter writer(dir.filePath(QStringLiteral("whiteboard.mov")),
                            SampleWriter::Kind::video(kWidth, kHeight, kFrameRate, VideoCodec::H264, kBitrate),
                            QStringLiteral("whiteboard"), 2.0);
        for (int i = 0; i < count; ++i) {
            VideoFrame frame = frames[i % kDistinctFrames];
            frame.presentationTimeNs = static_cast<std::int64_t>(i) * 1'000'000'000 / kFrameRate;
            const MediaTime time = MediaTime::fromNanoseconds(frame.presentationTimeNs);
            while (!writer.append(frame, time))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!writer.finish())
            state.SkipWithError("finish failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds / count);
    }
    state.SetLabel("per frame, H.264 2048x1280 30 fps");
}

void BM_WhiteboardContentViewPaint(benchmark::State& state) {
    WhiteboardContentView view;
    view.resize(1000, 625);
    view.update(board(), std::nullopt, std::nullopt, laserAt(0));
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        view.repaint();
    state.SetLabel("per paint, 1000x625");
}

}  // namespace

BENCHMARK(BM_WhiteboardDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteboardDrawStrokeAdded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteboardDrawWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteboardEncode)->Arg(150)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteboardContentViewPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Texts are laid out with Qt's fonts and the view is a widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A full writer queue refuses a frame, which is then offered again; the
    // writer's line for each refusal would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.capture=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

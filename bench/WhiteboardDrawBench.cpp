// The whiteboard's drawing against the encoder it feeds: drawWhiteboard of a
// busy board (300 strokes of 100 points, 10 images from the cache, 20 texts,
// 20 arrows, 20 rectangles, a laser pointer with a 12-point trail) into a
// 2048 × 1280 picture, as the recorder draws it with its kept picture of the
// board, against encoding such frames with the recorder's own writer
// settings (WhiteboardRecorder::writerKind: H.264, 2048 × 1280, 30 fps,
// 3,932,160 b/s, the encoder that holds no frame back) through SampleWriter.
//
// BM_WhiteboardChangesAgainstEncode measures, in pairs whose order
// alternates, the frame after each single change of the board (the median
// of several) and the encode per frame, and prints each change's ratio,
// least/median/largest over the pairs, beside the goal: drawing any single
// change costs no more than encoding the frame (≤ 1.0). The board drawn
// whole, without a kept picture, is shown for comparison. Run on one core:
//
//   flock /tmp/rendivo-bench.lock taskset -c 6 build-rel/bench/WhiteboardDrawBench
//
// Also the content view's paint at 1000 × 625, as the window shows it.

#include "PairedRuns.h"

#include "capture/SampleWriter.h"
#include "render/SharedDrawing.h"
#include "whiteboard/WhiteboardContentView.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardLayerCache.h"
#include "whiteboard/WhiteboardRecorder.h"
#include "whiteboard/WhiteboardRenderer.h"

#include <QApplication>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1280;
constexpr int kFrameRate = 30;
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

// One change of the board: the frame of `after` drawn over the kept picture
// of `before`.
struct BoardChange {
    const char* name;
    WhiteboardDocument before;
    WhiteboardDocument after;
    bool kept = true;  // false: drawn whole, without a kept picture
};

template <typename Item>
WhiteboardDocument withItem(qsizetype index, const std::function<void(Item&)>& change) {
    WhiteboardDocument changed = board();
    Item item = std::get<Item>(changed.items[index].payload());
    change(item);
    changed.items[index] = item;
    return changed;
}

std::vector<BoardChange> boardChanges() {
    const WhiteboardDocument& busy = board();
    std::vector<BoardChange> changes;
    changes.push_back({"pointer moved", busy, busy});
    WhiteboardDocument added = busy;
    WhiteboardStroke stroke = busy.strokes[7];
    stroke.id = QUuid::createUuid();
    added.strokes.push_back(stroke);
    changes.push_back({"stroke added", busy, added});
    WhiteboardDocument undone = busy;
    undone.strokes.removeLast();
    changes.push_back({"stroke undone", busy, undone});
    WhiteboardDocument erased = busy;
    erased.strokes.removeAt(150);
    changes.push_back({"stroke erased", busy, erased});
    changes.push_back({"erase undone", erased, busy});
    changes.push_back({"image moved", busy, withItem<WhiteboardImage>(3, [](WhiteboardImage& image) {
                           image.frame.translate(40, 25);
                       })});
    WhiteboardDocument front = busy;
    front.items.move(3, front.items.size() - 1);
    changes.push_back({"image brought to front", busy, front});
    changes.push_back({"image resized", busy, withItem<WhiteboardImage>(3, [](WhiteboardImage& image) {
                           image.frame.setSize(image.frame.size() * 1.3);
                       })});
    changes.push_back({"image replaced", busy, withItem<WhiteboardImage>(3, [&](WhiteboardImage& image) {
                           image.url = std::get<WhiteboardImage>(busy.items[5].payload()).url;
                       })});
    WhiteboardDocument placed = busy;
    WhiteboardImage image = std::get<WhiteboardImage>(busy.items[2].payload());
    image.id = QUuid::createUuid();
    image.frame = QRectF(496, 272, 608, 456);  // the largest an image is placed at
    placed.items.push_back(image);
    changes.push_back({"large image placed", busy, placed});
    changes.push_back({"text moved", busy, withItem<WhiteboardText>(16, [](WhiteboardText& text) {
                           text.origin += QPointF(30, -20);
                       })});
    changes.push_back({"rectangle recoloured", busy, withItem<WhiteboardRectangle>(15, [](WhiteboardRectangle& r) {
                           r.color = WhiteboardColor{0.9, 0.22, 0.21};
                       })});
    WhiteboardDocument cleared = busy;
    cleared.items.clear();
    cleared.strokes.clear();
    changes.push_back({"board cleared", busy, cleared});
    changes.push_back({"clear undone", cleared, busy});
    changes.push_back({"whole board (no kept picture)", busy, busy, false});
    return changes;
}

// The median frame time of `change`, in milliseconds: each frame draws the
// board before the change (untimed; the kept picture follows it), then the
// board after it.
double changeMilliseconds(const BoardChange& change, QImage& image, int repeats) {
    std::vector<double> times;
    WhiteboardLayerCache layers;
    for (int i = 0; i < repeats; ++i) {
        // A clear brings the board back undrawn only where the picture
        // before it was kept aside: the board itself, drawn just before.
        if (std::string_view(change.name) == "clear undone")
            drawFrame(image, 2 * i, &layers, board());
        drawFrame(image, 2 * i, change.kept ? &layers : nullptr, change.before);
        const auto begin = std::chrono::steady_clock::now();
        drawFrame(image, 2 * i + 1, change.kept ? &layers : nullptr, change.after);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    }
    return bench::spreadOf(times).median;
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

// Encoding `count` frames with the whiteboard's writer: milliseconds per frame.
double encodeMilliseconds(int count) {
    const std::vector<VideoFrame>& frames = drawnFrames();
    QTemporaryDir dir;
    const auto begin = std::chrono::steady_clock::now();
    BoardRecorderSettings settings;
    settings.frameRate = kFrameRate;
    SampleWriter writer(dir.filePath(QStringLiteral("whiteboard.mov")),
                        WhiteboardRecorder::writerKind(QSize(kWidth, kHeight), settings),
                        QStringLiteral("whiteboard"), WhiteboardRecorder::kFragmentIntervalSeconds);
    for (int i = 0; i < count; ++i) {
        VideoFrame frame = frames[i % kDistinctFrames];
        frame.presentationTimeNs = static_cast<std::int64_t>(i) * 1'000'000'000 / kFrameRate;
        const MediaTime time = MediaTime::fromNanoseconds(frame.presentationTimeNs);
        while (!writer.append(frame, time))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!writer.finish())
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() / count;
}

void BM_WhiteboardChangesAgainstEncode(benchmark::State& state) {
    const int pairs = static_cast<int>(state.range(0));
    constexpr int kRepeats = 9;
    constexpr int kEncodedFrames = 150;
    const std::vector<BoardChange> changes = boardChanges();
    QImage image = newFrame();
    drawFrame(image, 0);  // images decoded into the cache
    drawnFrames();
    std::vector<std::vector<double>> drawn(changes.size());
    std::vector<double> encoded;
    for (auto _ : state) {
        bench::runAlternated(
            pairs,
            [&](int) {
                for (size_t c = 0; c < changes.size(); ++c)
                    drawn[c].push_back(changeMilliseconds(changes[c], image, kRepeats));
            },
            [&](int) { encoded.push_back(encodeMilliseconds(kEncodedFrames)); });
    }
    std::printf("\n%-30s %10s %10s  %-22s %s\n", "single change", "draw ms", "encode ms", "draw / encode", "goal");
    for (size_t c = 0; c < changes.size(); ++c) {
        std::vector<double> ratios;
        for (int pair = 0; pair < pairs; ++pair)
            ratios.push_back(drawn[c][size_t(pair)] / encoded[size_t(pair)]);
        std::printf("%-30s %10.2f %10.2f  %-22s %s\n", changes[c].name, bench::spreadOf(drawn[c]).median,
                    bench::spreadOf(encoded).median, bench::spreadText(bench::spreadOf(ratios)).c_str(),
                    changes[c].kept ? "<= 1.0" : "(for comparison)");
    }
    std::printf("(%d pairs, change first in the even ones; min/median/max)\n\n", pairs);
    state.counters["pairs"] = pairs;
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

BENCHMARK(BM_WhiteboardChangesAgainstEncode)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);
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

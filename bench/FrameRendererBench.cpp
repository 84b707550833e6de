// Time per 1920 × 1080 frame of the frame renderer's screen layer: a
// 1440 × 1080 screen with the dark and with the blurred letterbox, and a
// 2880 × 1800 screen shrunk at zoom 1 and cropped at zoom 2. Run on one
// core through bench/frame_renderer_vs_ffmpeg.sh, which times ffmpeg's own
// filters on the same frames (written by --write-raw=<folder>).
//
// Also a 1920 × 1080 screen with every layer above it on (webcam, cursor
// highlight, one ripple, key and caption badges, three annotations and the
// laser pointer with its trail), and the per-frame zoom lookup over a long
// timeline.

#include "render/FrameRenderer.h"
#include "render/RenderPlan.h"
#include "render/StandardFrameLayers.h"
#include "render/ZoomEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace rendivo;

namespace {

// Something like a desktop: a gradient backdrop with windows and lines of
// "text", so neither the blur nor the filters see flat colour.
QImage screenPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(40 + 120 * x / width, 60 + 100 * y / height, 140);
    }
    QPainter painter(&image);
    for (int w = 0; w < 6; ++w) {
        const QRect window(width * w / 8, height * (w % 3) / 4, width / 3, height / 2);
        painter.fillRect(window, QColor(245, 245, 245));
        for (int row = window.top() + 20; row < window.bottom() - 10; row += 18)
            for (int word = window.left() + 12; word < window.right() - 40; word += 57)
                painter.fillRect(QRect(word, row, 22 + (word * 7 + row) % 30, 9), QColor(30, 30, 40));
    }
    return image;
}

struct Case {
    const char* name;
    int width;
    int height;
    SourceFitBackground background;
    double zoom;
};

const Case kCases[] = {
    {"dark1440", 1440, 1080, SourceFitBackground::dark, 1},
    {"blurred1440", 1440, 1080, SourceFitBackground::blurred, 1},
    {"shrunk2880zoom1", 2880, 1800, SourceFitBackground::dark, 1},
    {"shrunk2880zoom2", 2880, 1800, SourceFitBackground::dark, 2},
};

void BM_RenderScreenLayer(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    const QImage screen = screenPicture(c.width, c.height);
    RenderPlan plan;
    plan.sourceSettings.background = c.background;
    plan.zoom.appendKeyframe(0, NormalizedPoint{0.5, 0.5}, c.zoom);
    QImage destination(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    FrameRenderer renderer;
    for (auto _ : state) {
        renderer.render(&screen, nullptr, nullptr, 1.0, plan, 1.0, destination);
        benchmark::DoNotOptimize(destination.constBits());
    }
}
// Qt spreads large scaling over its thread pool: count the CPU of every thread.
BENCHMARK(BM_RenderScreenLayer)->DenseRange(0, 3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

LiveAnnotationItem annotation(LiveAnnotationItem::Kind kind, std::vector<NormalizedPoint> points) {
    LiveAnnotationItem item;
    item.kind = kind;
    item.points = std::move(points);
    item.color = WhiteboardColor{0.9, 0.2, 0.2};
    return item;
}

// Every layer but the whiteboard, at a moment where each has something to show.
RenderPlan everyLayerPlan() {
    RenderPlan plan;
    plan.zoom.appendKeyframe(0, NormalizedPoint{0.4, 0.5}, 1.4);
    plan.cameraTrackID = 2;
    plan.webcam.shape = WebcamShape::circle;
    plan.cursor.highlightOpacity = 0.28;
    plan.events.mouseSamples = {MouseSample{0, 0.3, 0.4}, MouseSample{2, 0.5, 0.6}};
    plan.events.clicks.push_back(ClickEvent{QUuid(), 0.9, 0.4, 0.5, ClickEvent::Button::left});
    plan.events.keyEvents.push_back(KeyEvent{QUuid(), 0.8, QStringLiteral("Ctrl+Shift+S")});
    plan.renderCaptions = true;
    plan.captions.push_back(CaptionSegment{QUuid::createUuid(), 0, 5, QStringLiteral("Every layer of the frame at once")});
    LiveAnnotationDocument document;
    std::vector<NormalizedPoint> stroke;
    for (int i = 0; i < 120; ++i)
        stroke.push_back(NormalizedPoint{0.2 + 0.004 * i, 0.3 + 0.05 * std::sin(i * 0.2)});
    document.items.push_back(annotation(LiveAnnotationItem::Kind::pen, stroke));
    document.items.push_back(annotation(LiveAnnotationItem::Kind::arrow, {{0.6, 0.2}, {0.45, 0.45}}));
    document.items.push_back(annotation(LiveAnnotationItem::Kind::rectangle, {{0.3, 0.55}, {0.6, 0.75}}));
    plan.annotations = document;
    plan.annotationSettings.pointerStyle = PointerStyle::laser;
    for (int i = 0; i < 8; ++i)
        plan.events.pointerSamples.push_back(PointerSample{0.8 + 0.03 * i, 0.5 + 0.01 * i, 0.5, true});
    return plan;
}

// Case 0 draws the same zoomed screen without the layers, for their cost.
void BM_RenderEveryLayer(benchmark::State& state) {
    const bool layers = state.range(0) == 1;
    state.SetLabel(layers ? "everyLayer" : "screenOnly");
    const QImage screen = screenPicture(1920, 1080);
    const QImage camera = screenPicture(1280, 720);
    const RenderPlan plan = everyLayerPlan();
    QImage destination(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    FrameRenderer renderer(layers ? std::make_unique<StandardFrameLayers>() : nullptr);
    for (auto _ : state) {
        renderer.render(&screen, &camera, nullptr, 1.0, plan, 1.0, destination);
        benchmark::DoNotOptimize(destination.constBits());
    }
}
BENCHMARK(BM_RenderEveryLayer)->DenseRange(0, 1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A click every 3 s through an hour of output.
void BM_ZoomValue(benchmark::State& state) {
    std::vector<ClickEvent> clicks;
    for (int i = 0; i < 1200; ++i)
        clicks.push_back(ClickEvent{QUuid(), i * 3.0, 0.2 + 0.6 * (i % 7) / 7.0, 0.5, ClickEvent::Button::left});
    const ZoomTimeline timeline = ZoomEngine::timeline(clicks, {}, ZoomSettings{}, 3600);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.value(t));
        t += 1.0 / 30;
        if (t > 3600)
            t = 0;
    }
}
BENCHMARK(BM_ZoomValue);

// Writes each case's screen as raw BGRA for ffmpeg: <folder>/<name>.bgra.
bool writeRaw(const std::string& folder) {
    for (const Case& c : kCases) {
        const QImage screen = screenPicture(c.width, c.height);
        QFile file(QString::fromStdString(folder + "/" + c.name + ".bgra"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (int y = 0; y < screen.height(); ++y)
            file.write(reinterpret_cast<const char*>(screen.constScanLine(y)), static_cast<qint64>(screen.width()) * 4);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        constexpr const char* kWriteRaw = "--write-raw=";
        if (std::strncmp(argv[i], kWriteRaw, std::strlen(kWriteRaw)) == 0)
            return writeRaw(argv[i] + std::strlen(kWriteRaw)) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

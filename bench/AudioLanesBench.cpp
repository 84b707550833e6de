// One paint of the editor's two audio lanes, 1200 px wide, for a one-hour
// take (10 ms waveform buckets, 200 volume keyframes on each lane, a duck
// curve on the system audio), with the waveform columns cached, against
// QPainter filling the same bars (peaks and RMS, one per px, on each lane)
// and stroking a 200-point polyline per lane on the same image, in the same
// run. Goals: a ratio of at most 1.3, so that a playhead move or an edit,
// which repaint the lanes, cost no more than drawing their shapes; and a
// first paint, which reduces the hour to columns, within 3× the cached one.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/AudioLanesBench

#include "editor/EditorModel.h"
#include "editor_ui/AudioLaneLayout.h"
#include "editor_ui/AudioLaneView.h"
#include "platform/ManualTimeSource.h"
#include "render/FakeMediaPlayer.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectStore.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace rendivo;

constexpr int kLanesWidth = 1200;
constexpr int kLanesHeight = 96;
constexpr double kDuration = 3600;
constexpr double kBucket = 0.01;
constexpr int kKeyframes = 200;
constexpr int kDuckRegions = 300;
const TimelineScale kLanesScale = TimelineScale::make(kLanesWidth, kDuration, 0);

// The take with its keyframes and cuts, an editor model over it on the
// player double, the two waveforms and a duck envelope.
struct LongAudioTake {
    QTemporaryDir dir;
    QSettings settings{QDir(dir.path()).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    ManualTimeSource time;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<EditorModel> editor;
    AudioWaveform waveform;
    AudioEnvelope duck;
    QWidget colors;

    LongAudioTake() {
        QRandomGenerator random(55);
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Long take");
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.duration = kDuration;
        project.media.screen = QStringLiteral("screen.mov");
        for (AudioTrack track : allAudioTracks) {
            std::vector<AudioGainKeyframe> keyframes;
            for (int i = 0; i < kKeyframes; ++i) {
                AudioGainKeyframe keyframe;
                keyframe.time = (i + random.generateDouble()) * (kDuration / kKeyframes);
                keyframe.gainDB = -30 + random.generateDouble() * 40;
                keyframes.push_back(keyframe);
            }
            project.edit.audio.track(track) = AudioTrackEdit(0, false, keyframes);
        }
        for (int i = 0; i < 30; ++i) {
            TimelineCut cut;
            cut.start = i * 120 + 30;
            cut.end = cut.start + 4;
            project.edit.cuts.push_back(cut);
        }
        project.edit.audio.ducking.enabled = true;

        const std::size_t buckets = std::size_t(kDuration / kBucket);
        waveform.bucketDuration = kBucket;
        waveform.peaks.resize(buckets);
        waveform.rms.resize(buckets);
        for (std::size_t i = 0; i < buckets; ++i) {
            waveform.peaks[i] = float(0.5 + 0.45 * std::sin(double(i) * 0.001));
            waveform.rms[i] = waveform.peaks[i] * 0.6f;
        }
        std::vector<AudioEnvelope::Point> points;
        for (int i = 0; i < kDuckRegions; ++i) {
            const double start = i * (kDuration / kDuckRegions);
            points.push_back({start, 0});
            points.push_back({start + 0.1, -12});
            points.push_back({start + 4, -12});
            points.push_back({start + 4.6, 0});
        }
        duck = AudioEnvelope::normalized(points);

        const QString folder = QDir(dir.path()).filePath(QStringLiteral("Projects/Long take"));
        QDir().mkpath(folder);
        store = std::make_unique<ProjectStore>(QDir(dir.path()).filePath(QStringLiteral("Projects")));
        EditorServices services;
        services.player = std::make_unique<FakeMediaPlayer>();
        services.exporter = std::make_shared<ExportService>();
        services.settings = &settings;
        services.timeSource = &time;
        editor = std::make_unique<EditorModel>(ProjectStore::Entry{project, ProjectPackage(folder)}, *store,
                                               std::move(services));
        colors.resize(kLanesWidth, kLanesHeight);
    }

    // What a lane reads of the model, with the waveform and the duck that
    // a loaded take would have.
    AudioLaneInputs inputs(AudioTrack track) const {
        AudioLaneInputs in = AudioLaneInputs::of(*editor, track);
        in.hasWaveform = true;
        in.duckingEnvelope = duck;
        return in;
    }
};

LongAudioTake& take() {
    static LongAudioTake made;
    return made;
}

// Both lanes as their widgets paint them: the layout from the model, then the drawing.
void paintLanes(QImage& image, AudioLaneColumns (&columns)[2]) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    double laneY = 0;
    for (AudioTrack track : allAudioTracks) {
        AudioLaneColumns& cache = columns[track == AudioTrack::microphone ? 0 : 1];
        cache.refreshColumns(&take().waveform, kLanesScale.width, kDuration);
        const AudioLaneLayout layout = AudioLaneLayout::make(take().inputs(track), kLanesScale, cache.columns());
        painter.save();
        painter.translate(0, laneY);
        AudioLaneView::paintLayout(painter, layout, take().colors);
        painter.restore();
        laneY += AudioLaneGeometry::kExpandedHeight + 4;
    }
}

void BM_AudioLanesCachedPaint(benchmark::State& state) {
    QImage image(kLanesWidth, kLanesHeight, QImage::Format_ARGB32_Premultiplied);
    AudioLaneColumns columns[2];
    paintLanes(image, columns);
    for (auto _ : state) {
        paintLanes(image, columns);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["computations"] = double(columns[0].computations() + columns[1].computations());
}

void BM_AudioLanesFirstPaint(benchmark::State& state) {
    QImage image(kLanesWidth, kLanesHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        AudioLaneColumns columns[2];
        paintLanes(image, columns);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same bars filled straight and a 200-point polyline stroked per lane.
void BM_PlainQPainterBarsAndLine(benchmark::State& state) {
    QRandomGenerator random(55);
    std::vector<QRectF> peaks, rms;
    QPolygonF line;
    for (int i = 0; i < kLanesWidth; ++i) {
        const double p = 0.5 + 0.45 * std::sin(i * 3.0);
        peaks.emplace_back(i, 23 - p * 21, 1, 2 * p * 21);
        rms.emplace_back(i, 23 - p * 0.6 * 21, 1, 2 * p * 0.6 * 21);
    }
    for (int i = 0; i < kKeyframes; ++i)
        line << QPointF(i * (double(kLanesWidth) / kKeyframes), 5 + random.generateDouble() * 36);
    QImage image(kLanesWidth, kLanesHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        for (int lane = 0; lane < 2; ++lane) {
            painter.save();
            painter.translate(0, lane * 50);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 56));
            painter.drawRects(peaks.data(), int(peaks.size()));
            painter.setBrush(QColor(0, 0, 0, 107));
            painter.drawRects(rms.data(), int(rms.size()));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(0, 122, 255), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(line);
            painter.restore();
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(BM_AudioLanesCachedPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AudioLanesFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainQPainterBarsAndLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    take();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

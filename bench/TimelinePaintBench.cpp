// One layout and paint of the editor's timeline, 1200 px wide, for a
// one-hour take with 20,000 clicks, 500 chapters, 300 cuts, 2,000
// annotation items and 100 source changes, against QPainter drawing the same
// number of circles, rectangles and lines straight onto the same image. The
// timeline gathers source changes closer than a marker's width into one
// marker (at this width the 100 changes make one), so the peer draws as many
// source markers as the timeline lays out. The two sides run in alternated
// rounds (PairedRounds.h). The goal is a ratio of at most 1.5: a playhead
// move, which repaints the whole timeline, never stalls the editor.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/TimelinePaintBench [--rounds=5] [--seconds=1]

#include "PairedRounds.h"
#include "editor/EditorModel.h"
#include "editor_ui/TimelineView.h"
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

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

using namespace rendivo;

constexpr QSize kTimelineSize{1200, 140};
constexpr double kDuration = 3600;
constexpr int kClicks = 20000;
constexpr int kChapters = 500;
constexpr int kCuts = 300;
constexpr int kAnnotationItems = 2000;
constexpr int kSourceChanges = 100;

// The take, its sidecars and an editor model over them on the player double.
struct LongTake {
    QTemporaryDir dir;
    QSettings settings{QDir(dir.path()).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    ManualTimeSource time;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<EditorModel> editor;

    LongTake() {
        QRandomGenerator random(54);
        const auto at = [&random] { return random.generateDouble() * kDuration; };
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Long take");
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.duration = kDuration;
        project.media.screen = QStringLiteral("screen.mov");
        for (int i = 0; i < kChapters; ++i)
            project.chapters.push_back(Chapter{QUuid::createUuid(), at(), QStringLiteral("Chapter %1").arg(i)});
        for (int i = 0; i < kCuts; ++i) {
            TimelineCut cut;
            cut.start = i * (kDuration / kCuts);
            cut.end = cut.start + 1 + random.generateDouble() * 4;
            cut.kind = i % 2 ? TimelineCut::Kind::pause : TimelineCut::Kind::filler;
            project.edit.cuts.push_back(cut);
        }
        for (int i = 0; i <= kSourceChanges; ++i) {
            CaptureSourceChange change;
            change.t = i * (kDuration / (kSourceChanges + 1));
            change.kind = CaptureSourceKind::window;
            change.applicationName = QStringLiteral("App %1").arg(i);
            change.windowTitle = QStringLiteral("Window %1").arg(i);
            project.sources.push_back(change);
        }
        RecordingEvents events;
        for (int i = 0; i < kClicks; ++i) {
            ClickEvent click;
            click.id = QUuid::createUuid();
            click.t = at();
            events.clicks.push_back(click);
        }
        LiveAnnotationDocument annotations;
        for (int i = 0; i < kAnnotationItems; ++i) {
            LiveAnnotationItem item;
            item.t = at();
            item.points = {{0.1, 0.1}, {0.2, 0.3}};
            annotations.items.push_back(item);
        }

        const QString folder = QDir(dir.path()).filePath(QStringLiteral("Projects/Long take"));
        QDir().mkpath(folder);
        const ProjectPackage package(folder);
        package.saveEvents(events);
        package.saveAnnotations(annotations);
        store = std::make_unique<ProjectStore>(QDir(dir.path()).filePath(QStringLiteral("Projects")));
        EditorServices services;
        services.player = std::make_unique<FakeMediaPlayer>();
        services.exporter = std::make_shared<ExportService>();
        services.settings = &settings;
        services.timeSource = &time;
        editor = std::make_unique<EditorModel>(ProjectStore::Entry{project, package}, *store, std::move(services));
        // The sidecars are read; the composition fails without movies, which
        // the timeline does not need.
        QCoro::waitFor(editor->load());
    }
};

// The same number of shapes drawn straight: a circle per click, a rectangle
// per cut, annotation item and source marker, a line per chapter and per
// source marker, antialiased, at the timeline's positions.
struct PlainShapes {
    std::vector<QRectF> circles, rects;
    std::vector<QLineF> lines;

    explicit PlainShapes(int sourceMarkers) {
        QRandomGenerator random(54);
        const double width = kTimelineSize.width() - 32;
        const auto x = [&] { return 16 + random.generateDouble() * width; };
        for (int i = 0; i < kClicks; ++i)
            circles.emplace_back(x() - 2.5, 35.5, 5, 5);
        for (int i = 0; i < kCuts; ++i)
            rects.emplace_back(x(), 26, 4, 56);
        for (int i = 0; i < kAnnotationItems; ++i)
            rects.emplace_back(x() - 1.5, 28, 3, 7);
        for (int i = 0; i < sourceMarkers; ++i)
            rects.emplace_back(x() - 7, 19, 14, 14);
        for (int i = 0; i < kChapters + sourceMarkers; ++i) {
            const double at = x();
            lines.emplace_back(at, 28, at, 84);
        }
    }

    void draw(QImage& image) const {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 204, 0, 230));
        for (const QRectF& circle : circles)
            painter.drawEllipse(circle);
        painter.setBrush(QColor(235, 134, 27, 140));
        for (const QRectF& rect : rects)
            painter.drawRoundedRect(rect, 1.5, 1.5);
        painter.setPen(QPen(QColor(235, 134, 27, 200), 1.5));
        painter.drawLines(lines.data(), int(lines.size()));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bench::PairedRounds rounds(app.arguments());
    {
        LongTake take;
        TimelineView view(*take.editor, 16, 10);
        view.resize(kTimelineSize);
        QImage ours(kTimelineSize, QImage::Format_ARGB32_Premultiplied);
        view.render(&ours);
        const int markers = int(view.sourceMarkers().size());
        const PlainShapes plain(markers);
        QImage theirs(kTimelineSize, QImage::Format_ARGB32_Premultiplied);
        std::printf("%d source changes make %d source marker(s) on the timeline; the peer draws as many\n",
                    kSourceChanges, markers);

        double playhead = 0;
        const std::vector<bench::Side> sides{
            {"timeline: playhead move, layout and paint",
             [&] {
                 playhead = playhead < kDuration - 10 ? playhead + 7.3 : 0;
                 take.editor->scrub(playhead);
                 ours.fill(Qt::transparent);
                 view.render(&ours);
             }},
            {"plain QPainter shapes", [&] { plain.draw(theirs); }},
        };
        const auto times = rounds.run(sides);
        rounds.printSides(sides, times);
        bench::printRatio("timeline / plain QPainter", bench::ratios(times[0], times[1]), "goal <= 1.5");
    }
    return 0;
}

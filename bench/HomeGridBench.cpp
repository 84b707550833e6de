// The home screen's grid of project cards against a QListView in icon mode
// showing the same thumbnails and names, in the same run: the time to the
// first complete paint (every visible picture drawn) and the mean frame
// time of scrolling from top to bottom.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 2 build-rel/bench/HomeGridBench --projects=1000

#include "BenchTools.h"

#include "app/AdaptiveGridLayout.h"
#include "app/HomeView.h"
#include "app/ProjectCard.h"
#include "app/ThumbnailLoader.h"
#include "storage/ProjectStore.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace rendivo;
using bench::Clock;
using bench::millisecondsSince;

// Both subjects are resized to this size, so the grid and the list show the same visible area.
constexpr QSize kWindow{1180, 760};
// A pass scrolls this many pixels a frame, so it paints maximum / 120 + 1 frames: a scroll maximum
// of 1200 gives values 0, 120, …, 1200, which is 11 frames.
constexpr int kScrollStep = 120;
// main sets this from --projects before any benchmark runs; Library reads it only once, when
// library() first builds it.
int gProjects = 1000;

// A library of projects, each with a 640 × 360 "thumbnail.jpg" as takes leave it.
struct Library {
    // The projects live in this temporary folder, which is removed with the Library; the shared
    // one lasts until the program ends.
    QTemporaryDir dir;
    std::unique_ptr<ProjectStore> store;

    Library() {
        const QString projects = QDir(dir.path()).filePath(QStringLiteral("Projects"));
        store = std::make_unique<ProjectStore>(projects);
        // One picture is refilled and redrawn for each project rather than allocated again.
        QImage picture(640, 360, QImage::Format_RGB32);
        // Oldest first: the store lists each new project first.
        for (int i = gProjects - 1; i >= 0; --i) {
            RecordingProject project;
            project.id = QUuid::createUuid();
            project.name = QStringLiteral("Lesson %1").arg(i + 1);
            // Each project is a minute older than the next one, so with i counting down, "Lesson
            // 1" is created last and is the newest.
            project.createdAt = QDateTime::currentDateTimeUtc().addSecs(-i * 60);
            project.modifiedAt = project.createdAt;
            project.duration = 30 + i;
            project.media.screen = QStringLiteral("screen.mov");
            project.media.thumbnail = QStringLiteral("thumbnail.jpg");
            const ProjectPackage package = store->createProject(project);
            // The hue steps by 37 degrees, so neighbouring cards differ in colour: i = 1 gives 37,
            // i = 10 gives 10.
            picture.fill(QColor::fromHsv((i * 37) % 360, 140, 200));
            QPainter painter(&picture);
            painter.setFont(QFont(QStringLiteral("Sans"), 40));
            painter.drawText(picture.rect(), Qt::AlignCenter, project.name);
            painter.end();
            picture.save(package.mediaURL(*project.media.thumbnail), "JPEG", 80);
        }
    }
};

// Built on first call, after main has read --projects; the benchmarks call it before their loops,
// so writing the library is never timed.
Library& library() {
    static Library shared;
    return shared;
}

// The grid as the home screen builds it.
struct HomeGrid {
    // Every card is given this one loader.
    ThumbnailLoader loader{HomeView::kCardThumbnailSide};
    QScrollArea scroll;
    // The scroll area takes ownership of the grid in setWidget, and the grid owns its cards as
    // their parent.
    QWidget* grid = new QWidget;
    // These pointers are not owning; they let visiblePicturesDrawn look at every card.
    std::vector<ProjectCard*> cards;

    HomeGrid() {
        scroll.setWidgetResizable(true);
        scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* layout = new AdaptiveGridLayout(230, 300, 18, 18, grid);
        layout->setContentsMargins(28, 0, 28, 32);
        for (const ProjectStore::Entry& entry : library().store->entries()) {
            auto* card = new ProjectCard(entry, {}, std::nullopt, {}, loader, grid);
            layout->addWidget(card);
            cards.push_back(card);
        }
        scroll.setWidget(grid);
        scroll.resize(kWindow);
    }

    // The visible rectangle is in the grid's coordinates: its top is the scroll bar's value. Any
    // card that overlaps it but still shows no thumbnail makes this false; with no cards it is
    // true.
    bool visiblePicturesDrawn() const {
        const QRect visible(QPoint(0, scroll.verticalScrollBar()->value()), scroll.viewport()->size());
        for (ProjectCard* card : cards)
            if (card->geometry().intersects(visible) && !card->showsThumbnail())
                return false;
        return true;
    }
};

// The same thumbnails and names in a stock list view; its icons decode on first paint.
struct IconList {
    QStandardItemModel model;
    QListView view;

    IconList() {
        view.setViewMode(QListView::IconMode);
        view.setResizeMode(QListView::Adjust);
        view.setUniformItemSizes(true);
        view.setIconSize(QSize(260, 162));
        view.setGridSize(QSize(278, 210));
        view.setSpacing(9);
        for (const ProjectStore::Entry& entry : library().store->entries()) {
            // The icon is built from the file's path; after appendRow the model owns the item.
            auto* item = new QStandardItem(QIcon(entry.package.mediaURL(*entry.project.media.thumbnail)), entry.project.name);
            model.appendRow(item);
        }
        view.setModel(&model);
        view.resize(kWindow);
    }
};

// repaint paints at once; processEvents then handles what is queued, such as thumbnails the loader
// has delivered.
void paintNow(QWidget* viewport) {
    viewport->repaint();
    QCoreApplication::processEvents();
}

// The time runs from building the grid, so card creation counts too. The loop waits in 5 ms slices
// until every visible thumbnail has arrived, then paints once more so they are drawn.
void BM_HomeGridFirstPaint(benchmark::State& state) {
    library();
    for (auto _ : state) {
        const auto start = Clock::now();
        HomeGrid grid;
        grid.scroll.show();
        paintNow(grid.scroll.viewport());
        while (!grid.visiblePicturesDrawn())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        paintNow(grid.scroll.viewport());
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
        grid.scroll.hide();
    }
}

// Only one paint is timed here, because the list's icons are decoded during it.
void BM_IconListFirstPaint(benchmark::State& state) {
    library();
    for (auto _ : state) {
        const auto start = Clock::now();
        IconList list;
        list.view.show();
        paintNow(list.view.viewport());
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
        list.view.hide();
    }
}

// Mean time of one frame while scrolling the whole list, kScrollStep pixels a frame.
template <class Subject>
void scrollThrough(benchmark::State& state, Subject& subject, QAbstractScrollArea& area) {
    area.show();
    paintNow(area.viewport());
    QScrollBar* bar = area.verticalScrollBar();
    for (auto _ : state) {
        int frames = 0;
        const auto start = Clock::now();
        for (int value = 0; value <= bar->maximum(); value += kScrollStep, ++frames) {
            bar->setValue(value);
            paintNow(area.viewport());
        }
        // The reported time is per frame, total time divided by frames.
        state.SetIterationTime(millisecondsSince(start) / 1000.0 / std::max(frames, 1));
        state.counters["frames"] = frames;
        // The reset to the top happens after the time is taken, so each iteration scrolls the same
        // path from the same start.
        bar->setValue(0);
    }
    Q_UNUSED(subject);
}

void BM_HomeGridScroll(benchmark::State& state) {
    HomeGrid grid;
    scrollThrough(state, grid, grid.scroll);
}

void BM_IconListScroll(benchmark::State& state) {
    IconList list;
    scrollThrough(state, list, list.view);
}

// Manual time means the times passed to SetIterationTime are reported, not the loop's wall time.
BENCHMARK(BM_HomeGridFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IconListFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HomeGridScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IconListScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The option is read from Qt's argument list before benchmark::Initialize and before any
    // benchmark builds the library.
    gProjects = bench::argument(QCoreApplication::arguments(), QStringLiteral("--projects"), QStringLiteral("1000")).toInt();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

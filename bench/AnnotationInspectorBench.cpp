// The annotations group of the inspector's Video tab over a document of
// recorded marks. Two comparisons, each in the same run:
//   - one step of the detail editor's "Width" slider (the item update, the
//     write of "annotations.json" and the editor built again) with 2,000
//     marks against writing the same document alone; a ratio near 1 means
//     the write is what a step costs;
//   - a click that selects a row with 2,000 marks against the same click
//     with 10; a ratio near 1 means a selection touches two rows whatever
//     the length of the list.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/AnnotationInspectorBench

#include "editor/EditorModel.h"
#include "editor_ui/AnnotationDetailEditor.h"
#include "editor_ui/AnnotationItemRow.h"
#include "editor_ui/AnnotationsInspectorGroup.h"
#include "editor_ui/InspectorBlocks.h"
#include "platform/ManualTimeSource.h"
#include "render/FakeMediaPlayer.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectStore.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace rendivo;
using Kind = LiveAnnotationItem::Kind;

constexpr QSize kTabSize{330, 800};
constexpr int kPointsPerStroke = 24;

LiveAnnotationDocument documentOf(int count) {
    const Kind kinds[] = {Kind::pen, Kind::arrow, Kind::highlighter, Kind::rectangle, Kind::ellipse, Kind::text};
    LiveAnnotationDocument document;
    for (int i = 0; i < count; ++i) {
        LiveAnnotationItem item;
        item.kind = kinds[i % 6];
        item.t = i * (3000.0 / count);
        const int points = item.kind == Kind::pen || item.kind == Kind::highlighter ? kPointsPerStroke : 2;
        for (int p = 0; p < points; ++p)
            item.points.push_back({0.1 + 0.01 * p, 0.5 + 0.2 * std::sin(p * 0.4 + i)});
        if (item.kind == Kind::text)
            item.text = QStringLiteral("Note %1").arg(i);
        if (i % 5 == 0)
            item.end = item.t + 2;
        document.items.push_back(item);
        if (i % 50 == 49)
            document.clears.push_back(LiveAnnotationClear{QUuid::createUuid(), item.t + 1,
                                                          LiveAnnotationClear::Reason::manual});
    }
    return document;
}

// An editor model over a project with `count` marks and the group shown in
// the inspector's scroll area.
struct AnnotationsTab {
    QTemporaryDir dir;
    QSettings settings{QDir(dir.path()).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    ManualTimeSource time;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<EditorModel> editor;
    std::unique_ptr<QScrollArea> window;
    AnnotationsInspectorGroup* group = nullptr;
    LiveAnnotationDocument document;

    explicit AnnotationsTab(int count) : document(documentOf(count)) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Annotations");
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.duration = 3600;
        project.media.screen = QStringLiteral("screen.mov");
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("Projects/Annotations"));
        QDir().mkpath(folder);
        store = std::make_unique<ProjectStore>(QDir(dir.path()).filePath(QStringLiteral("Projects")));
        EditorServices services;
        services.player = std::make_unique<FakeMediaPlayer>();
        services.exporter = std::make_shared<ExportService>();
        services.settings = &settings;
        services.timeSource = &time;
        editor = std::make_unique<EditorModel>(ProjectStore::Entry{project, ProjectPackage(folder)}, *store,
                                               std::move(services));
        editor->modifyAnnotations([&](std::optional<LiveAnnotationDocument>& d) { d = document; });

        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        group = new AnnotationsInspectorGroup(*editor);
        window->setWidget(group);
        window->resize(kTabSize);
        window->show();
        QApplication::processEvents();
    }

    void settle() {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        time.advance(100'000'000);  // lets the preview refresh run, as it would
    }
};

std::map<int, std::unique_ptr<AnnotationsTab>> madeTabs;

AnnotationsTab& tab(int count) {
    auto& slot = madeTabs[count];
    if (!slot)
        slot = std::make_unique<AnnotationsTab>(count);
    return *slot;
}

void BM_WidthSliderStep(benchmark::State& state) {
    AnnotationsTab& t = tab(int(state.range(0)));
    const LiveAnnotationItem& middle = t.document.items[t.document.items.size() / 2];
    t.editor->setSelectedAnnotationID(middle.id);
    t.settle();
    bool up = false;
    for (auto _ : state) {
        // The detail editor is the one built after the last step.
        QSlider* slider = t.group->detailEditor()->widthSlider()->slider();
        slider->setValue(slider->value() + (up ? -1 : 1));
        up = !up;
    }
    t.editor->setSelectedAnnotationID(std::nullopt);
    t.settle();
}

void BM_SaveAnnotationsAlone(benchmark::State& state) {
    AnnotationsTab& t = tab(int(state.range(0)));
    for (auto _ : state)
        t.editor->package().saveAnnotations(*t.editor->annotations());
}

void BM_SelectRowClick(benchmark::State& state) {
    AnnotationsTab& t = tab(int(state.range(0)));
    const auto rows = t.group->rows();
    // Two rows in the middle, clicked in turn: every click selects.
    AnnotationItemRow* first = rows[rows.size() / 2 - 1];
    AnnotationItemRow* second = rows[rows.size() / 2];
    bool atFirst = false;
    for (auto _ : state) {
        (atFirst ? second : first)->selectButton()->click();
        // What the event loop does next: the layout and the paint the click asked for.
        QApplication::sendPostedEvents();
        atFirst = !atFirst;
        state.PauseTiming();
        t.settle();
        state.ResumeTiming();
    }
    t.editor->setSelectedAnnotationID(std::nullopt);
    t.settle();
}

}  // namespace

BENCHMARK(BM_WidthSliderStep)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SaveAnnotationsAlone)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SelectRowClick)->Arg(10)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tab(10);
    tab(2000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    madeTabs.clear();
    return 0;
}

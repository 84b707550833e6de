// The annotations group of the inspector's Video tab over a document of
// recorded marks, each comparison in alternated rounds (PairedRounds.h):
//   - one step of the detail editor's "Width" slider (the item update, the
//     save of "annotations.json", the editor built again and the preview
//     refresh the step asks for) with 2,000 marks against the same step
//     with 10 (goal at most 1.2: a step changes one mark whatever the
//     length of the document), and beside it writing the 2,000-mark
//     document alone (a ratio near 1 means the write is what a step costs);
//   - a click that selects a row, with the layout, the paint and the
//     preview refresh it asks for, with 2,000 marks against the same click
//     with 10 (goal at most 1.2: a selection touches two rows whatever the
//     length of the list).
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/AnnotationInspectorBench [--rounds=5] [--seconds=1]

#include "PairedRounds.h"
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

    // What the event loop does after a step: the answers of the saves, the
    // deletions, the layout and the paint it asked for, then the preview
    // refresh.
    void settle() {
        QApplication::sendPostedEvents();
        time.advance(100'000'000);  // lets the preview refresh run, as it would
    }
};

// Steps of the "Width" slider of the middle mark, up and down in turn; the
// preview refresh each step asks for is part of it.
bench::Side sliderSteps(const char* name, AnnotationsTab& t) {
    return {name, [&t, up = false]() mutable {
                const LiveAnnotationItem& middle = t.document.items[t.document.items.size() / 2];
                if (t.editor->selectedAnnotationID() != middle.id) {
                    t.editor->setSelectedAnnotationID(middle.id);
                    t.settle();
                }
                // The detail editor is the one built after the last step.
                QSlider* slider = t.group->detailEditor()->widthSlider()->slider();
                slider->setValue(slider->value() + (up ? -1 : 1));
                up = !up;
                t.settle();
            }};
}

// Clicks on two rows in the middle in turn, so that every click selects,
// with what the event loop does next: the layout, the paint and the
// preview refresh the click asked for.
bench::Side rowClicks(const char* name, AnnotationsTab& t) {
    return {name, [&t, atFirst = false]() mutable {
                const auto rows = t.group->rows();
                AnnotationItemRow* first = rows[rows.size() / 2 - 1];
                AnnotationItemRow* second = rows[rows.size() / 2];
                (atFirst ? second : first)->selectButton()->click();
                QApplication::sendPostedEvents();
                t.settle();
                atFirst = !atFirst;
            }};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bench::PairedRounds rounds(app.arguments());
    {
        AnnotationsTab small(10);
        AnnotationsTab large(2000);

        const std::vector<bench::Side> steps{
            sliderSteps("slider step, 10 marks", small), sliderSteps("slider step, 2,000 marks", large),
            {"save alone, 2,000 marks", [&large] { large.editor->package().saveAnnotations(*large.editor->annotations()); }}};
        const auto stepTimes = rounds.run(steps);
        rounds.printSides(steps, stepTimes);
        for (AnnotationsTab* t : {&small, &large}) {
            t->editor->setSelectedAnnotationID(std::nullopt);
            t->settle();
        }

        const std::vector<bench::Side> clicks{rowClicks("row click, 10 marks", small),
                                              rowClicks("row click, 2,000 marks", large)};
        const auto clickTimes = rounds.run(clicks);
        rounds.printSides(clicks, clickTimes);

        bench::printRatio("slider step: 2,000 / 10 marks", bench::ratios(stepTimes[1], stepTimes[0]), "goal <= 1.2");
        bench::printRatio("slider step / save alone (2,000 marks)", bench::ratios(stepTimes[1], stepTimes[2]),
                          "near 1: the write is what a step costs");
        bench::printRatio("row click: 2,000 / 10 marks", bench::ratios(clickTimes[1], clickTimes[0]), "goal <= 1.2");
    }
    return 0;
}

// One keystroke in a chapter-title field of the inspector's Suggestions tab,
// from the key press to the repainted tab (330 × 800, in its scroll area),
// with 500 suggestions in the project against the same keystroke with 10,
// in the same run. Each key is stored in the project at once, so the tab
// updates on every key; the goal is a ratio of at most 1.2: a change costs
// the same whatever the length of the list.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/SuggestionsListBench

#include "EditorBenchSupport.h"

#include "editor_ui/SuggestionsInspector.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace rendivo;
using Kind = EditSuggestion::Kind;

constexpr QSize kTabSize{330, 800};

// A project with `count` suggestions of every kind in turn, a third of
// them applied, and the tab over it with the first chapter row's field
// focused.
struct SuggestionsTab {
    std::unique_ptr<bench::BenchEditor> model;
    EditorModel* editor = nullptr;
    std::unique_ptr<QScrollArea> window;
    QLineEdit* field = nullptr;

    explicit SuggestionsTab(int count) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Suggestions");
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.duration = 3600;
        project.media.screen = QStringLiteral("screen.mov");
        // A chapter first, so that the field typed into sits at the top.
        const Kind kinds[] = {Kind::suggestedChapter, Kind::longPause,     Kind::possibleRestart, Kind::repeatedPhrase,
                              Kind::fillerWord,       Kind::suggestedZoom, Kind::deadSection};
        for (int i = 0; i < count; ++i) {
            EditSuggestion s;
            s.kind = kinds[i % 7];
            s.start = i * (3000.0 / count);
            s.end = s.start + 1.5;
            s.title = QStringLiteral("Suggestion %1").arg(i);
            s.detail = QStringLiteral("Found by the bench, number %1 of %2").arg(i).arg(count);
            if (s.kind == Kind::suggestedChapter)
                s.chapterTitle = QStringLiteral("Chapter %1").arg(i);
            project.suggestions.push_back(s);
        }
        model = std::make_unique<bench::BenchEditor>(project, QStringLiteral("Suggestions"));
        editor = model->editor.get();
        for (int i = 1; i < count; i += 3)
            editor->applySuggestion(project.suggestions[std::size_t(i)].id);

        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        auto* tab = new SuggestionsInspector(*editor);
        window->setWidget(tab);
        window->resize(kTabSize);
        window->show();
        QApplication::processEvents();
        field = tab->row(project.suggestions[0].id)->titleField();
        QApplication::setActiveWindow(window.get());
        field->setFocus();
        field->end(false);
        QApplication::processEvents();
    }

    // One key press and release, then the repaint it asks for.
    void type(Qt::Key key, const QString& text) {
        bench::sendKeystroke(field, key, text);
        window->repaint();
    }
};

// Made once per size and dropped before the application goes.
std::map<int, std::unique_ptr<SuggestionsTab>> madeTabs;

SuggestionsTab& tab(int count) { return bench::madeOnce(madeTabs, count); }

void BM_ChapterTitleKeystroke(benchmark::State& state) {
    SuggestionsTab& t = tab(int(state.range(0)));
    bool typed = false;
    for (auto _ : state) {
        // Alternately a letter and its removal, so the title keeps its length.
        if (typed)
            t.type(Qt::Key_Backspace, QString());
        else
            t.type(Qt::Key_A, QStringLiteral("a"));
        typed = !typed;
    }
    state.counters["suggestions"] = double(t.editor->project().suggestions.size());
}

}  // namespace

BENCHMARK(BM_ChapterTitleKeystroke)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(
        argc, argv,
        [] {
            tab(10);
            tab(500);
        },
        [] { madeTabs.clear(); });
}

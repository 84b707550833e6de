// One keystroke in a chapter-title field of the inspector's Suggestions tab,
// from the key press to the repainted tab (330 × 800, in its scroll area),
// with 500 suggestions in the project against the same keystroke with 10,
// and against the same keystroke in a plain Qt list of 500 rows (a title
// and a line edit each, in the same scroll area): the toolkit's own cost of
// a key and a repaint. The three sides run in alternated rounds
// (PairedRounds.h). Each key is stored in the project at once, so the tab
// updates on every key; the goal is ours with 500 at most 1.2 × ours with
// 10: a change costs the same whatever the length of the list.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/SuggestionsListBench [--rounds=5] [--seconds=1]

#include "EditorBenchSupport.h"
#include "PairedRounds.h"

#include "editor_ui/SuggestionsInspector.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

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
    void type(Qt::Key key, const QString& text) { bench::typeAndRepaint(field, window.get(), key, text); }
};

// The same rows in plain Qt: a title and a line edit each, the first
// field focused.
struct PlainList {
    std::unique_ptr<QScrollArea> window;
    QLineEdit* field = nullptr;

    explicit PlainList(int count) {
        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        for (int i = 0; i < count; ++i) {
            column->addWidget(new QLabel(QStringLiteral("Suggestion %1").arg(i)));
            auto* edit = new QLineEdit(QStringLiteral("Chapter %1").arg(i));
            column->addWidget(edit);
            if (!field)
                field = edit;
        }
        window->setWidget(list);
        window->resize(kTabSize);
        window->show();
        QApplication::processEvents();
        QApplication::setActiveWindow(window.get());
        field->setFocus();
        field->end(false);
        QApplication::processEvents();
    }

    void type(Qt::Key key, const QString& text) { bench::typeAndRepaint(field, window.get(), key, text); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bench::PairedRounds rounds(app.arguments());
    {
        SuggestionsTab small(10);
        SuggestionsTab large(500);
        PlainList plain(500);
        const std::vector<bench::Side> sides{{"ours, 10 suggestions", bench::letterThenBackspace(small)},
                                             {"ours, 500 suggestions", bench::letterThenBackspace(large)},
                                             {"plain Qt list, 500 rows", bench::letterThenBackspace(plain)}};
        const auto times = rounds.run(sides);
        rounds.printSides(sides, times);
        bench::printRatio("ours 500 / ours 10", bench::ratios(times[1], times[0]), "goal <= 1.2");
        bench::printRatio("ours 500 / plain Qt 500", bench::ratios(times[1], times[2]), "the toolkit's own key and repaint");
    }
    return 0;
}

// The Captions tab of the inspector (330 × 800, in its scroll area) over a
// caption track of 1,000 segments against the same with 10, in the same run:
// opening the tab up to its first full paint, and one keystroke in the first
// caption field up to the repainted tab. Rows are made only as they come
// into view and a change updates the rows in place, so the goals are an
// opening at most 2 × and a keystroke at most 1.2 × the 10-segment figure.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/CaptionsInspectorBench

#include "EditorBenchSupport.h"

#include "editor_ui/CaptionRowList.h"
#include "editor_ui/CaptionsInspector.h"

#include <QApplication>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace rendivo;

constexpr QSize kTabSize{330, 800};

// An editor over a project whose caption track holds `count` segments of
// a sentence each, and the scroll area the tab is shown in.
struct CaptionsTake {
    std::unique_ptr<bench::BenchEditor> model;
    std::unique_ptr<QScrollArea> window;
    CaptionsInspector* tab = nullptr;
    GrowingTextField* field = nullptr;

    explicit CaptionsTake(int count) {
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Captions");
        project.createdAt = QDateTime::currentDateTimeUtc();
        project.duration = 3.0 * count + 10;
        project.media.screen = QStringLiteral("screen.mov");
        CaptionTrack track;
        track.localeIdentifier = QStringLiteral("en-US");
        track.engine = QStringLiteral("pocketsphinx");
        for (int i = 0; i < count; ++i)
            track.segments.push_back(CaptionSegment{QUuid::createUuid(), i * 3.0, i * 3.0 + 2.5,
                                                    QStringLiteral("This is the narration of caption number %1").arg(i)});
        project.captions = track;
        project.edit.captions.enabled = true;
        model = std::make_unique<bench::BenchEditor>(project, QStringLiteral("Captions"));
        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        window->resize(kTabSize);
        window->show();
        QApplication::processEvents();
    }

    // Makes the tab and runs the event loop until it is laid out with its
    // first rows, then paints it.
    void open() {
        tab = new CaptionsInspector(*model->editor);
        window->setWidget(tab);
        QApplication::processEvents();
        window->repaint();
    }

    void close() {
        delete window->takeWidget();
        tab = nullptr;
        field = nullptr;
    }

    void focusFirstField() {
        field = tab->rows()->rowAt(0)->textField();
        QApplication::setActiveWindow(window.get());
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QApplication::processEvents();
    }

    // One key press and release, then the repaint it asks for.
    void type(Qt::Key key, const QString& text) {
        bench::sendKeystroke(field, key, text);
        window->repaint();
    }
};

// Made once per size and dropped before the application goes.
std::map<int, std::unique_ptr<CaptionsTake>> madeTakes;

CaptionsTake& take(int count) { return bench::madeOnce(madeTakes, count); }

void BM_OpenCaptionsTab(benchmark::State& state) {
    CaptionsTake& t = take(int(state.range(0)));
    int made = 0;
    for (auto _ : state) {
        t.open();
        state.PauseTiming();
        made = t.tab->rows()->madeRows();
        t.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["segments"] = double(state.range(0));
    state.counters["rowsMade"] = double(made);
}

void BM_CaptionKeystroke(benchmark::State& state) {
    CaptionsTake& t = take(int(state.range(0)));
    t.open();
    t.focusFirstField();
    bool typed = false;
    for (auto _ : state) {
        // Alternately a letter and its removal, so the caption keeps its length.
        if (typed)
            t.type(Qt::Key_Backspace, QString());
        else
            t.type(Qt::Key_A, QStringLiteral("a"));
        typed = !typed;
    }
    t.close();
    QApplication::processEvents();
    state.counters["segments"] = double(state.range(0));
}

}  // namespace

BENCHMARK(BM_OpenCaptionsTab)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CaptionKeystroke)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    return bench::runWidgetBenchmarks(
        argc, argv,
        [] {
            take(10);
            take(1000);
        },
        [] { madeTakes.clear(); });
}

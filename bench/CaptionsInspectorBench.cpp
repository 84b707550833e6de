// The Captions tab of the inspector (330 × 800, in its scroll area) over a
// caption track of 1,000 segments against the same with 10, and against a
// plain Qt list of the rows the 1,000-segment tab shows (a time and a text
// field each, in the same scroll area): opening the tab up to its first
// full paint, and one keystroke in the first caption field up to the
// repainted tab. The sides run in alternated rounds (PairedRounds.h). Rows
// are made only as they come into view and a change updates the rows in
// place, so the goals are an opening at most 2 × and a keystroke at most
// 1.2 × the 10-segment figure.
//
//   QT_QPA_PLATFORM=offscreen bench/on_cores.sh 6,7 build-rel/bench/CaptionsInspectorBench [--rounds=5] [--seconds=1]

#include "EditorBenchSupport.h"
#include "PairedRounds.h"

#include "editor_ui/CaptionRowList.h"
#include "editor_ui/CaptionsInspector.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace {

using namespace rendivo;

constexpr QSize kTabSize{330, 800};

// An empty scroll area of the tab's size, shown.
std::unique_ptr<QScrollArea> shownScrollArea() {
    auto window = std::make_unique<QScrollArea>();
    window->setWidgetResizable(true);
    window->resize(kTabSize);
    window->show();
    QApplication::processEvents();
    return window;
}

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
        window = shownScrollArea();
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
    void type(Qt::Key key, const QString& text) { bench::typeAndRepaint(field, window.get(), key, text); }
};

// The rows a tab shows, in plain Qt: a time and a text field each.
struct PlainCaptions {
    int rowCount;
    std::unique_ptr<QScrollArea> window;
    QPlainTextEdit* field = nullptr;

    explicit PlainCaptions(int rows) : rowCount(rows), window(shownScrollArea()) {}

    void open() {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        field = nullptr;
        for (int i = 0; i < rowCount; ++i) {
            column->addWidget(new QLabel(QStringLiteral("0:%1").arg(i * 3, 2, 10, QLatin1Char('0'))));
            auto* text = new QPlainTextEdit(QStringLiteral("This is the narration of caption number %1").arg(i));
            text->setFixedHeight(48);
            column->addWidget(text);
            if (!field)
                field = text;
        }
        window->setWidget(list);
        QApplication::processEvents();
        window->repaint();
    }

    void close() {
        delete window->takeWidget();
        field = nullptr;
    }

    void focusFirstField() {
        QApplication::setActiveWindow(window.get());
        field->setFocus();
        field->moveCursor(QTextCursor::End);
        QApplication::processEvents();
    }

    void type(Qt::Key key, const QString& text) { bench::typeAndRepaint(field, window.get(), key, text); }
};

template <class Tab>
bench::Side opening(const char* name, Tab& tab) {
    return {name, [&tab] { tab.open(); },
            [&tab] {
                tab.close();
                QApplication::processEvents();
            }};
}

// A letter and its removal in turn, so the caption keeps its length.
template <class Tab>
bench::Side keystrokes(const char* name, Tab& tab) {
    return {name, bench::letterThenBackspace(tab)};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bench::PairedRounds rounds(app.arguments());
    {
        CaptionsTake small(10);
        CaptionsTake large(1000);
        large.open();
        const int shownRows = large.tab->rows()->madeRows();
        large.close();
        PlainCaptions plain(shownRows);
        std::printf("the 1,000-segment tab makes %d rows when opened; the plain list holds as many\n", shownRows);

        const std::vector<bench::Side> opens{opening("open, ours, 10 segments", small),
                                             opening("open, ours, 1,000 segments", large),
                                             opening("open, plain Qt rows", plain)};
        const auto openTimes = rounds.run(opens);
        rounds.printSides(opens, openTimes);

        for (auto* tab : {&small, &large}) {
            tab->open();
            tab->focusFirstField();
        }
        plain.open();
        plain.focusFirstField();
        const std::vector<bench::Side> keys{keystrokes("keystroke, ours, 10 segments", small),
                                            keystrokes("keystroke, ours, 1,000 segments", large),
                                            keystrokes("keystroke, plain Qt rows", plain)};
        const auto keyTimes = rounds.run(keys);
        rounds.printSides(keys, keyTimes);
        for (auto* tab : {&small, &large})
            tab->close();
        plain.close();
        QApplication::processEvents();

        bench::printRatio("open: ours 1,000 / ours 10", bench::ratios(openTimes[1], openTimes[0]), "goal <= 2");
        bench::printRatio("open: ours 1,000 / plain Qt rows", bench::ratios(openTimes[1], openTimes[2]),
                          "the toolkit's own rows");
        bench::printRatio("keystroke: ours 1,000 / ours 10", bench::ratios(keyTimes[1], keyTimes[0]), "goal <= 1.2");
        bench::printRatio("keystroke: ours 1,000 / plain Qt rows", bench::ratios(keyTimes[1], keyTimes[2]),
                          "the toolkit's own key and repaint");
    }
    return 0;
}

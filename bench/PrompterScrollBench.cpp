// The prompter's cost while it scrolls: a 620 × 440 card showing a script of
// 5,000 words with 40 cues at font size 30, scrolling for N seconds
// (RENDIVO_BENCH_SECONDS, default 30) on the system time source
// (--prompter), or the peer (--peer): a plain text view of the same size,
// text and font moved by the same distance on the same 60 Hz timer, drawn
// when its text has moved by a whole pixel, as the prompter's is. Prints the
// process's CPU time over the scrolling, the distance and the frames in
// which the text moved. bench/prompter_scroll.sh runs both on one X server
// and compares them.

#include "app/RendivoTextStyle.h"
#include "platform/SystemTimeSource.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ctime>

using namespace rendivo;

namespace {

constexpr double kFontSize = 30;
constexpr int kWords = 5000;
constexpr int kCues = 40;
// What the model scrolls per second at the default speed (its own rule:
// font size × 1.4 lines × speed).
constexpr double kPixelsPerSecond = kFontSize * 1.4 * 0.9;

QString benchScript() {
    static const char* const kCueTexts[] = {"[CAMERA]", "[SHOW CHART]", "[WHITEBOARD]", "[CHAPTER: Part]",
                                            "[ZOOM]",   "[PAUSE]",      "[BACK TO CAMERA]", "[APPLAUSE]"};
    static const char* const kWordsList[] = {"the", "numbers", "show", "a", "steady", "rise", "over", "quarter",
                                             "and", "our", "team", "explains", "why", "it", "matters", "today"};
    QString text;
    const int perParagraph = kWords / (kCues + 1);
    int word = 0;
    for (int paragraph = 0; paragraph <= kCues; ++paragraph) {
        for (int i = 0; i < perParagraph; ++i, ++word)
            text += QString::fromLatin1(kWordsList[word % 16]) + (i + 1 < perParagraph ? u' ' : u'.');
        if (paragraph < kCues)
            text += u'\n' + QString::fromLatin1(kCueTexts[paragraph % 8]) + u'\n';
    }
    return text;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop for `seconds`, after a second for the window to settle.
double cpuWhileRunning(double seconds, const std::function<void()>& start) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    start();
    const double before = processCpuSeconds();
    QTimer::singleShot(int(seconds * 1000), qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    return processCpuSeconds() - before;
}

}  // namespace

int main(int argc, char** argv) {
    const bool prompter = argc > 1 && std::strcmp(argv[1], "--prompter") == 0;
    const bool peer = argc > 1 && std::strcmp(argv[1], "--peer") == 0;
    if (!prompter && !peer) {
        std::fprintf(stderr, "usage: %s --prompter | --peer\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const double seconds = qEnvironmentVariableIsSet("RENDIVO_BENCH_SECONDS")
                               ? qEnvironmentVariable("RENDIVO_BENCH_SECONDS").toDouble()
                               : 30.0;
    TeleprompterScript script;
    script.text = benchScript();
    script.fontSize = kFontSize;
    double cpu = 0;
    double scrolled = 0;
    int moves = 0;
    if (prompter) {
        SystemTimeSource time;
        TeleprompterModel model(script, time);
        TeleprompterView card(model, time, {}, {});
        card.resize(620, 440);
        card.show();
        int shown = 0;
        QObject::connect(&model, &TeleprompterModel::scrollOffsetChanged, [&] {
            if (int(model.scrollOffset()) != shown) {
                shown = int(model.scrollOffset());
                ++moves;
            }
        });
        cpu = cpuWhileRunning(seconds, [&] { model.startScrolling(); });
        scrolled = model.scrollOffset();
    } else {
        QTextEdit editor;
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        editor.resize(620, 440);
        setLogicalPixelSize(font, kFontSize, editor);
        editor.setFont(font);
        editor.setReadOnly(true);
        editor.setPlainText(script.text);
        editor.show();
        // Laid out whole before the measure, as the prompter's column is.
        editor.document()->documentLayout()->blockBoundingRect(editor.document()->lastBlock());
        // A text view's scroll bar counts pixels: the text moves by what the
        // prompter scrolls in the time gone, at its rate of ticks, and only
        // when that reaches a new whole pixel (the prompter skips a frame
        // that would draw the same pixels, too).
        SystemTimeSource time;
        QElapsedTimer clock;
        std::unique_ptr<TimeSource::Timer> ticker;
        cpu = cpuWhileRunning(seconds, [&] {
            clock.start();
            ticker = time.startRepeating(TeleprompterModel::kTickIntervalNs, [&] {
                const int pixels = int(kPixelsPerSecond * double(clock.nsecsElapsed()) / 1e9);
                if (pixels != editor.verticalScrollBar()->value()) {
                    editor.verticalScrollBar()->setValue(pixels);
                    ++moves;
                }
            });
        });
        ticker.reset();
        scrolled = editor.verticalScrollBar()->value();
    }
    std::printf("RESULT mode=%s cpu_seconds=%.3f seconds=%.1f scrolled_px=%.0f moves=%d\n",
                prompter ? "prompter" : "peer", cpu, seconds, scrolled, moves);
    return 0;
}

// The prompter's cost while it scrolls: a 620 × 440 card showing a script of
// 5,000 words with 40 cues at font size 30, scrolling for N seconds
// (RENDIVO_BENCH_SECONDS, default 30) on the system time source
// (--prompter), or the peer (--peer): a plain text editor of the same size,
// text and font whose scroll bar is advanced by the same distance 60 times
// a second and whose text is redrawn as often. Prints the process's CPU time over the scrolling.
// bench/prompter_scroll.sh runs both on one X server and compares them.

#include "app/RendivoTextStyle.h"
#include "platform/SystemTimeSource.h"
#include "teleprompter/TeleprompterModel.h"
#include "teleprompter/TeleprompterView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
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
    if (prompter) {
        SystemTimeSource time;
        TeleprompterModel model(script, time);
        TeleprompterView card(model, time, {}, {});
        card.resize(620, 440);
        card.show();
        cpu = cpuWhileRunning(seconds, [&] { model.startScrolling(); });
        scrolled = model.scrollOffset();
    } else {
        QPlainTextEdit editor;
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        editor.resize(620, 440);
        setLogicalPixelSize(font, kFontSize, editor);
        editor.setFont(font);
        editor.setPlainText(script.text);
        editor.show();
        // The scroll bar counts lines: the same distance, in lines, 60 times a
        // second. A whole line is reached only about once a second at this
        // speed, so the text is also redrawn at every tick, as the prompter's
        // is while it moves by fractions of a line; otherwise the peer would
        // draw sixty times less.
        const double lineHeight = QFontMetricsF(font).lineSpacing();
        double lines = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            lines += kPixelsPerSecond / 60.0 / lineHeight;
            editor.verticalScrollBar()->setValue(int(lines));
            editor.viewport()->update();
        });
        cpu = cpuWhileRunning(seconds, [&] { ticker.start(1000 / 60); });
        scrolled = editor.verticalScrollBar()->value() * lineHeight;
    }
    std::printf("RESULT mode=%s cpu_seconds=%.3f seconds=%.1f scrolled_px=%.0f\n", prompter ? "prompter" : "peer", cpu,
                seconds, scrolled);
    return 0;
}

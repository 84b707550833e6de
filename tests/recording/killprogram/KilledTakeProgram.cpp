// A process that records a take on the synthetic devices with real clocks and
// the FFmpeg writer, then dies by SIGKILL at a given moment of the take, as a
// crash would end it: no stop, no trailer, no final save. The take records
// its whiteboard too: one stroke in the take's first 0.9 s, then a still
// board. Arguments: the folder of the library (it outlives this process) and
// the take time of the kill in seconds, then optionally "one-busy-core".
// Prints "folder <project folder>" once the take records and "killed <take
// time>" just before it dies. Past the kill time it waits, for at most 20 s of
// take time, until every track file holds a whole fragment: an encoder on a
// loaded machine lags behind the clock, and what is tested is what recovery
// makes of the files a crash leaves. With "one-busy-core" the encoders of
// the screen, camera and sound tracks (the writers' threads and the
// libraries' own) run on one CPU, which a thread that never sleeps keeps
// busy, and the process dies at the kill time without waiting: what is
// measured (bench/killed_take_busy.sh) is how far behind the clock the files
// on disk are.

#include "RealClockTake.h"
#include "platform/FfmpegMovieWriter.h"
#include "support/MovieFragments.h"
#include "whiteboard/WhiteboardBoardContent.h"
#include "whiteboard/WhiteboardImageCache.h"
#include "whiteboard/WhiteboardRecorder.h"

#include <QDir>
#include <QTimer>

#include <QGuiApplication>
#include <QStandardPaths>

#include <sched.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using namespace rendivo;

// The take's presentation with the real whiteboard: its board, and its
// recorder on the FFmpeg writer.
class BoardTakePresentation : public HeadlessTakePresentation {
public:
    std::unique_ptr<BoardWindow> makeBoardWindow(AssetLibrary&) override {
        auto window = std::make_unique<ModelBoardWindow>(time, cache);
        board = &window->model();
        return window;
    }
    std::unique_ptr<BoardRecorder> makeBoardRecorder(BoardContent& content,
                                                     const BoardRecorderSettings& settings) override {
        return makeWhiteboardBoardRecorder(content, settings, time, cache);
    }

    SystemTimeSource time;
    WhiteboardImageCache cache;
    WhiteboardModel* board = nullptr;
};

// The FFmpeg writer whose threads all run on one CPU: they are made while
// it opens its encoder and starts writing, and keep the CPUs of the thread
// that makes them.
class OneCpuMovieWriter final : public MovieWriter {
public:
    OneCpuMovieWriter(std::unique_ptr<MovieWriter> writer, int cpu) : m_writer(std::move(writer)), m_cpu(cpu) {}

    bool addTrack(const TrackSettings& settings) override {
        return onTheCpu([&] { return m_writer->addTrack(settings); });
    }
    bool startWriting() override {
        return onTheCpu([&] { return m_writer->startWriting(); });
    }
    bool isReadyForMoreInput() const override { return m_writer->isReadyForMoreInput(); }
    bool append(const MediaSample& sample) override { return m_writer->append(sample); }
    bool finish() override { return m_writer->finish(); }
    void cancel() override { m_writer->cancel(); }
    Status status() const override { return m_writer->status(); }
    std::optional<ErrorInfo> error() const override { return m_writer->error(); }

private:
    template <class Call>
    bool onTheCpu(Call call) {
        cpu_set_t caller;
        CPU_ZERO(&caller);
        sched_getaffinity(0, sizeof caller, &caller);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        const bool done = call();
        sched_setaffinity(0, sizeof caller, &caller);
        return done;
    }

    std::unique_ptr<MovieWriter> m_writer;
    int m_cpu;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication application(argc, argv);
    if (argc < 3)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool valid = false;
    const double killAt = QString::fromLocal8Bit(argv[2]).toDouble(&valid);
    if (!valid)
        return 2;

    const bool oneBusyCore = argc > 3 && std::strcmp(argv[3], "one-busy-core") == 0;
    MovieWriterFactory writerFactory;
    std::jthread spinner;
    if (oneBusyCore) {
        const int cpu = sched_getcpu();
        writerFactory = [cpu](const QString& path, const MovieWriter::Options& options) -> std::unique_ptr<MovieWriter> {
            return std::make_unique<OneCpuMovieWriter>(std::make_unique<FfmpegMovieWriter>(path, options), cpu);
        };
        spinner = std::jthread([cpu](std::stop_token stop) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            while (!stop.stop_requested()) {
            }
        });
    }

    BoardTakePresentation presentation;
    test::RealClockTake take(QSizeF(640, 360), false, root, &presentation, writerFactory);
    QCoro::Task<> starting = take.coordinator.startRecording(test::RealClockTake::configuration());
    if (!take.pumpUntil([&] { return take.coordinator.state().is(RecordingState::Case::recording); }))
        return 3;
    if (!presentation.board)
        return 6;
    WhiteboardModel& board = *presentation.board;
    QTimer pen;
    pen.setInterval(20);
    board.beginStroke(QPointF(100, 100));
    QObject::connect(&pen, &QTimer::timeout, [&] {
        const double t = take.clockNow();
        if (t < 0.9) {
            board.continueStroke(QPointF(100 + 1000 * t, 100 + 500 * t));
        } else {
            board.endStroke();
            pen.stop();
        }
    });
    pen.start();
    std::printf("folder %s\n", qPrintable(take.coordinator.package()->directory()));
    std::fflush(stdout);
    if (!take.pumpUntil([&] { return take.clockNow() >= killAt; }))
        return 4;
    const QDir folder(take.coordinator.package()->directory());
    const auto everyTrackHasAFragment = [&] {
        for (const char* name : {"screen.mov", "camera.mov", "microphone.mov", "systemAudio.mov", "whiteboard.mov"})
            if (!test::holdsWholeFragment(folder.filePath(QLatin1String(name))))
                return false;
        return true;
    };
    if (!oneBusyCore)
        take.pumpUntil([&] { return take.clockNow() >= killAt + 20 || everyTrackHasAFragment(); });
    std::printf("killed %.6f\n", take.clockNow());
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 5;
}

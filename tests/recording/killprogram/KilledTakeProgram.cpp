// A process that records a take on the synthetic devices with real clocks and
// the FFmpeg writer, then dies by SIGKILL at a given moment of the take, as a
// crash would end it: no stop, no trailer, no final save. The take records
// its whiteboard too: one stroke in the take's first 0.9 s, then a still
// board. Arguments: the folder of the library (it outlives this process) and
// the take time of the kill in seconds, then optionally "one-busy-core",
// "screen=<width>x<height>" (the display's size, 640x360 unless given) and
// "no-board" (the headless board, which writes no track). Prints "folder
// <project folder>" once the take records, "killed <take time>" just before
// it dies, and before that "first <file> <take time>" for each track file
// whose first whole fragment was seen on disk (looked for between turns of
// the event loop). With "thread-times" it writes each thread's name and
// CPU time so far to stderr just before it dies. Past the kill time it waits, for at most 20 s of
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
#include <QFileInfo>
#include <QTimer>

#include <QGuiApplication>
#include <QStandardPaths>

#include <sched.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace rendivo;

// Which writer made each thread: the threads that appear while a writer
// opens its encoder and starts writing are its own. Only when enabled (for
// the thread times): the writers then open one after the other.
class ThreadOwners {
public:
    bool enabled = false;

    template <class Call>
    bool around(const QString& label, Call call) {
        if (!enabled)
            return call();
        std::lock_guard serial(m_serial);
        const std::set<int> before = ids();
        const bool done = call();
        std::lock_guard lock(m_mutex);
        for (int id : ids())
            if (!before.contains(id) && !m_owners.contains(id))
                m_owners[id] = label.toStdString();
        return done;
    }
    std::string ownerOf(int id) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_owners.find(id);
        return found == m_owners.end() ? std::string("-") : found->second;
    }

private:
    static std::set<int> ids() {
        std::set<int> all;
        for (const QString& id : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            all.insert(id.toInt());
        return all;
    }

    std::mutex m_serial;
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_owners;
};

ThreadOwners threadOwners;

// The FFmpeg writer, optionally with its threads all on one CPU: they are
// made while it opens its encoder and starts writing, and keep the CPUs of
// the thread that makes them.
class OneCpuMovieWriter final : public MovieWriter {
public:
    OneCpuMovieWriter(std::unique_ptr<MovieWriter> writer, std::optional<int> cpu, QString label)
        : m_writer(std::move(writer)), m_cpu(cpu), m_label(std::move(label)) {}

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
        if (!m_cpu)
            return threadOwners.around(m_label, call);
        cpu_set_t caller;
        CPU_ZERO(&caller);
        sched_getaffinity(0, sizeof caller, &caller);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(*m_cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        const bool done = threadOwners.around(m_label, call);
        sched_setaffinity(0, sizeof caller, &caller);
        return done;
    }

    std::unique_ptr<MovieWriter> m_writer;
    std::optional<int> m_cpu;
    QString m_label;
};

// Writers on FFmpeg whose threads are labelled by their file, on `cpu` when given.
MovieWriterFactory labelledWriters(std::optional<int> cpu) {
    return [cpu](const QString& path, const MovieWriter::Options& options) -> std::unique_ptr<MovieWriter> {
        return std::make_unique<OneCpuMovieWriter>(std::make_unique<FfmpegMovieWriter>(path, options), cpu,
                                                   QFileInfo(path).fileName());
    };
}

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
        return makeWhiteboardBoardRecorder(content, settings, time, cache, labelledWriters(std::nullopt));
    }

    SystemTimeSource time;
    WhiteboardImageCache cache;
    WhiteboardModel* board = nullptr;
};

const char* const kTrackFiles[] = {"screen.mov", "camera.mov", "microphone.mov", "systemAudio.mov",
                                   "whiteboard.mov"};

// The take time at which each track file was first seen holding a whole
// fragment; a file is read again only when its size changed.
class FirstFragments {
public:
    void look(const QDir& folder, double now) {
        for (const char* name : kTrackFiles) {
            if (m_seen.contains(name))
                continue;
            const QString path = folder.filePath(QLatin1String(name));
            const qint64 size = QFileInfo(path).size();
            if (size == m_sizes[name])
                continue;
            m_sizes[name] = size;
            if (test::holdsWholeFragment(path))
                m_seen[name] = now;
        }
    }
    void print() const {
        for (const auto& [name, at] : m_seen)
            std::printf("first %s %.3f\n", name.c_str(), at);
    }

private:
    std::map<std::string, qint64> m_sizes;
    std::map<std::string, double> m_seen;
};

// Each thread's name and the CPU time it has run, from /proc, by thread id.
std::map<int, std::pair<std::string, double>> threadTimes() {
    std::map<int, std::pair<std::string, double>> times;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(tasks.filePath(id + QStringLiteral("/comm")).toStdString());
        std::ifstream schedstat(tasks.filePath(id + QStringLiteral("/schedstat")).toStdString());
        std::string name;
        std::getline(comm, name);
        long long runNs = 0;
        schedstat >> runNs;
        times[id.toInt()] = {name, runNs / 1e9};
    }
    return times;
}

// What each thread ran since `since`, and in all.
void printThreadTimes(const std::map<int, std::pair<std::string, double>>& since) {
    for (const auto& [id, named] : threadTimes()) {
        const auto before = since.find(id);
        const double earlier = before == since.end() ? 0 : before->second.second;
        std::fprintf(stderr, "thread %d %-16s %-16s take %.3f all %.3f\n", id, named.first.c_str(),
                     threadOwners.ownerOf(id).c_str(), named.second - earlier, named.second);
    }
}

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

    bool oneBusyCore = false;
    bool withBoard = true;
    bool withThreadTimes = false;
    QSizeF screenSize(640, 360);
    for (int i = 3; i < argc; ++i) {
        int width = 0, height = 0;
        if (std::strcmp(argv[i], "one-busy-core") == 0)
            oneBusyCore = true;
        else if (std::strcmp(argv[i], "no-board") == 0)
            withBoard = false;
        else if (std::strcmp(argv[i], "thread-times") == 0)
            withThreadTimes = true;
        else if (std::sscanf(argv[i], "screen=%dx%d", &width, &height) == 2 && width > 0 && height > 0)
            screenSize = QSizeF(width, height);
        else
            return 2;
    }
    threadOwners.enabled = withThreadTimes;
    MovieWriterFactory writerFactory;
    std::jthread spinner;
    if (oneBusyCore) {
        const int cpu = sched_getcpu();
        writerFactory = labelledWriters(cpu);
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
    test::RealClockTake take(screenSize, false, root, withBoard ? &presentation : nullptr, writerFactory);
    QCoro::Task<> starting = take.coordinator.startRecording(test::RealClockTake::configuration());
    if (!take.pumpUntil([&] { return take.coordinator.state().is(RecordingState::Case::recording); }))
        return 3;
    const auto timesAtStart = threadTimes();
    if (withBoard && !presentation.board)
        return 6;
    QTimer pen;
    pen.setInterval(20);
    if (withBoard) {
        WhiteboardModel& board = *presentation.board;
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
    }
    std::printf("folder %s\n", qPrintable(take.coordinator.package()->directory()));
    std::fflush(stdout);
    const QDir folder(take.coordinator.package()->directory());
    FirstFragments firsts;
    if (!take.pumpUntil([&] {
            const double now = take.clockNow();
            firsts.look(folder, now);
            return now >= killAt;
        }))
        return 4;
    const auto everyTrackHasAFragment = [&] {
        for (const char* name : kTrackFiles)
            if ((withBoard || std::strcmp(name, "whiteboard.mov") != 0)
                && !test::holdsWholeFragment(folder.filePath(QLatin1String(name))))
                return false;
        return true;
    };
    if (!oneBusyCore)
        take.pumpUntil([&] { return take.clockNow() >= killAt + 20 || everyTrackHasAFragment(); });
    const double killedAt = take.clockNow();
    if (withThreadTimes)
        printThreadTimes(timesAtStart);
    firsts.print();
    std::printf("killed %.6f\n", killedAt);
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 5;
}

#include "platform/EncoderCalibrationProcess.h"

#include "model/Error.h"
#include "platform/EncoderCalibration.h"
#include "platform/EncoderThreads.h"
#include "platform/OrphanCollection.h"
#include "platform/OwnedDescriptor.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace rendivo {

namespace {

// The helper's arguments after its name, in this order.
enum class HelperArgument : int {
    niceIncrement = 1,
    codec,
    width,
    height,
    frameRate,
    bitrateBps,
    keyFrameInterval,
    frames,
    scratchFolder,
    count,
};

// The measuring process's lifeline: the read end of a pipe whose only write
// end is its EncoderCalibrationProcess's.
constexpr int kLifeline = 3;

// What the lines of the helper's output start with: its id first, then one
// line with its figure or why there is none.
constexpr char kIdLine[] = "pid ";
constexpr char kFigureLine[] = "figure ";
constexpr char kFailureLine[] = "failure ";

EncodingError calibrationFailed(const QString& why) {
    return EncodingError(QStringLiteral("The encoder calibration failed: %1").arg(why));
}

QString errnoDescription(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The helper beside this program's executable.
QByteArray calibrationHelperPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw calibrationFailed(QStringLiteral("this program's own file cannot be found: %1").arg(errnoDescription(errno)));
    const QString self = QString::fromLocal8Bit(path, length);
    return QFile::encodeName(QFileInfo(self).absolutePath() + u'/' + QLatin1StringView(EncoderCalibrationProcess::kProgram));
}

// A pipe, both ends close-on-exec, both above the descriptors the helper is
// given (its standard ones and kLifeline), so that moving one end into
// place there never overwrites another that is still to be moved.
struct Pipe {
    OwnedDescriptor read;
    OwnedDescriptor write;

    static Pipe make() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw calibrationFailed(QStringLiteral("no pipe: %1").arg(errnoDescription(errno)));
        Pipe pipe;
        pipe.read.reset(ends[0]);
        pipe.write.reset(ends[1]);
        for (OwnedDescriptor* end : {&pipe.read, &pipe.write}) {
            if (end->get() > kLifeline)
                continue;
            const int moved = fcntl(end->get(), F_DUPFD_CLOEXEC, kLifeline + 1);
            if (moved < 0)
                throw calibrationFailed(QStringLiteral("no pipe: %1").arg(errnoDescription(errno)));
            end->reset(moved);
        }
        return pipe;
    }
};

// Appends what `fd` gives to `text` until a line has ended, or to its end
// when `untilLine` is false; false when it ended or failed before.
bool readInto(int fd, std::string& text, bool untilLine) {
    char buffer[512];
    for (;;) {
        if (untilLine && text.find('\n') != std::string::npos)
            return true;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            return !untilLine;
    }
}

// Collects `child`, a process of this one's that ends by itself at once.
void collect(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Whether `child` has not ended yet, without collecting it.
bool stillRuns(pid_t child) {
    siginfo_t state{};
    while (waitid(P_PID, id_t(child), &state, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return false;
    }
    return state.si_pid == 0;
}

void writeAll(int fd, const QByteArray& text) {
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.constData() + written, std::size_t(text.size() - written));
        if (n > 0)
            written += n;
        else if (n < 0 && errno != EINTR)
            return;
    }
}

}  // namespace

EncoderCalibrationProcess::EncoderCalibrationProcess(const MovieWriter::VideoTrack& track,
                                                     const QString& scratchFolder, int frames, int niceIncrement)
    : m_scratch(scratchFolder) {
    const QByteArray program = calibrationHelperPath();
    QList<QByteArray> arguments(int(HelperArgument::count));
    const auto set = [&arguments](HelperArgument which, QByteArray value) { arguments[int(which)] = std::move(value); };
    arguments[0] = program;
    set(HelperArgument::niceIncrement, QByteArray::number(niceIncrement));
    set(HelperArgument::codec, track.codec == VideoCodec::HEVC ? "hevc" : "h264");
    set(HelperArgument::width, QByteArray::number(track.width));
    set(HelperArgument::height, QByteArray::number(track.height));
    set(HelperArgument::frameRate, QByteArray::number(track.frameRate));
    set(HelperArgument::bitrateBps, QByteArray::number(qint64(track.bitrateBps)));
    set(HelperArgument::keyFrameInterval, QByteArray::number(track.maxKeyFrameInterval));
    set(HelperArgument::frames, QByteArray::number(frames));
    set(HelperArgument::scratchFolder, QFile::encodeName(m_scratch.path()));
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Pipe output = Pipe::make();
    // The program started here ends once this side has written to it (or
    // closed it): it waits so that the measuring process stays its child,
    // its id its own, until this side holds a descriptor for it. A byte,
    // not the end: a fork elsewhere in this process may hold a copy of the
    // write end for a while.
    Pipe go = Pipe::make();
    Pipe lifeline = Pipe::make();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, go.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, lifeline.read.get(), kLifeline);
    // Nothing else of this process's (its sockets, its files) stays open.
    posix_spawn_file_actions_addclosefrom_np(&actions, kLifeline + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t starter = 0;
    const int error = posix_spawn(&starter, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    output.write.reset();
    go.read.reset();
    lifeline.read.reset();
    if (error != 0)
        throw calibrationFailed(QStringLiteral("%1 cannot be started: %2").arg(QFile::decodeName(program), errnoDescription(error)));

    // From here on every failure lets the starter end and collects it; the
    // measuring process, if there is one, ends with its lifeline.
    std::string firstLine;
    const bool told = readInto(output.read.get(), firstLine, true);
    const std::size_t lineEnd = firstLine.find('\n');
    const QByteArray line = QByteArray::fromStdString(firstLine.substr(0, lineEnd)).trimmed();
    bool valid = false;
    const pid_t measuring = line.startsWith(kIdLine) ? pid_t(line.mid(int(std::strlen(kIdLine))).toInt(&valid)) : 0;
    OwnedDescriptor process;
    int openError = 0;
    if (told && valid && measuring > 0) {
        process.reset(pidfd_open(measuring, 0));
        openError = errno;
        // With the starter killed by someone else, the id may name another
        // process by now.
        if (process.get() >= 0 && !stillRuns(starter)) {
            process.reset();
            openError = ESRCH;
        }
    }
    if (process.get() >= 0)
        writeAll(go.write.get(), "go");
    else
        lifeline.write.reset();
    go.write.reset();
    collect(starter);
    if (process.get() < 0) {
        if (line.startsWith(kFailureLine))
            throw EncodingError(QString::fromUtf8(line.mid(int(std::strlen(kFailureLine)))));
        if (!valid || measuring <= 0)
            throw calibrationFailed(QStringLiteral("%1 ended without starting its measurement").arg(QLatin1StringView(kProgram)));
        throw calibrationFailed(QStringLiteral("%1 cannot be watched: %2").arg(QLatin1StringView(kProgram), errnoDescription(openError)));
    }
    // Its parent collected, it is an orphan now: the system's, or this
    // program's when the orphans of its descendants come back to it.
    collectOnceDeadIfOwnChild(process);
    m_received = firstLine.substr(lineEnd + 1);
    m_process = std::move(process);
    m_lifeline = std::move(lifeline.write);
    m_output = std::move(output.read);
}

EncoderCalibrationProcess::~EncoderCalibrationProcess() {
    if (!m_dead)
        kill();
    m_output.reset();
    m_lifeline.reset();
    // At once after the kill: the helper runs no code of its own any more.
    // What cannot be removed yet is left unclaimed, for the next start.
    m_scratch.remove();
}

void EncoderCalibrationProcess::kill() {
    {
        std::lock_guard lock(m_mutex);
        if (m_killed)
            return;
        m_killed = true;
        // Through the descriptor: a dead process's id may be another's now.
        pidfd_send_signal(m_process.get(), SIGKILL, nullptr, 0);
    }
    m_killRequested.request_stop();
}

bool EncoderCalibrationProcess::waitForDeath(std::stop_token givenUp) const {
    pollfd watched[2] = {{m_process.get(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (poll(watched, 1, 0) > 0)
        return true;
    const OwnedDescriptor wake(eventfd(0, EFD_CLOEXEC));
    watched[1].fd = wake.get();
    // Destroyed before `wake`: it waits for a call under way.
    const std::stop_callback stopped(givenUp, [fd = wake.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
    });
    for (;;) {
        // Without an eventfd, the stop is looked at now and then.
        const int ready = poll(watched, 2, wake.get() >= 0 ? -1 : 50);
        if (ready < 0 && errno != EINTR)
            return false;
        if (watched[0].revents != 0)
            return true;
        if (watched[1].revents != 0 || (wake.get() < 0 && givenUp.stop_requested()))
            return false;
    }
}

double EncoderCalibrationProcess::result() {
    readInto(m_output.get(), m_received, false);
    m_output.reset();
    {
        std::lock_guard lock(m_mutex);
        if (m_killed) {
            // Its death is not waited for.
            m_scratch.remove();
            throw EncoderCalibration::Stopped{};
        }
    }
    const bool dead = waitForDeath(m_killRequested.get_token());
    m_dead = dead;
    m_scratch.remove();
    {
        std::lock_guard lock(m_mutex);
        if (m_killed || !dead)
            throw EncoderCalibration::Stopped{};
    }
    const QByteArray line = QByteArray::fromStdString(m_received).trimmed();
    if (line.startsWith(kFigureLine)) {
        bool valid = false;
        const double cost = line.mid(int(std::strlen(kFigureLine))).toDouble(&valid);
        if (valid && cost > 0)
            return cost;
    }
    if (line.startsWith(kFailureLine))
        throw EncodingError(QString::fromUtf8(line.mid(int(std::strlen(kFailureLine)))));
    // How it ended only its parent can read, which this process is not.
    throw calibrationFailed(QStringLiteral("%1 ended without a figure").arg(QLatin1StringView(kProgram)));
}

void EncoderCalibrationProcess::serve(int argc, char** argv) {
    // Started by EncoderCalibrationProcess, it has a lifeline; one that
    // has none would never end with the program that started it.
    struct stat lifeline {};
    if (fstat(kLifeline, &lifeline) != 0 || !S_ISFIFO(lifeline.st_mode) || argc != int(HelperArgument::count)) {
        std::fprintf(stderr, "%s: started by another program than Rendivo\n", EncoderCalibrationProcess::kProgram);
        std::_Exit(2);
    }
    // Single-threaded still: the fork is safe. The measuring process is
    // the child; this process only waits until the program that started it
    // holds a descriptor for it, and ends, leaving it to the system.
    const pid_t measuring = fork();
    if (measuring < 0) {
        writeAll(STDOUT_FILENO, kFailureLine + QByteArray("the measuring process cannot be started: ") +
                                    std::strerror(errno) + '\n');
        std::_Exit(1);
    }
    if (measuring > 0) {
        // The measuring process alone holds the output: its end is the
        // measurement's.
        close(STDOUT_FILENO);
        char go = 0;
        while (read(STDIN_FILENO, &go, 1) < 0 && errno == EINTR) {
        }
        std::_Exit(0);
    }
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    writeAll(STDOUT_FILENO, kIdLine + QByteArray::number(getpid()) + '\n');
    using enum HelperArgument;
    const auto at = [argv](HelperArgument which) { return argv[int(which)]; };
    // Before any thread: the encoder's threads start at this priority.
    lowerOwnPriority(std::atoi(at(niceIncrement)));
    // Ends the process once the lifeline's write end has closed: its
    // EncoderCalibrationProcess was destroyed, or the program ended.
    std::thread([] {
        char byte = 0;
        for (;;) {
            const ssize_t n = read(kLifeline, &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR))
                std::_Exit(3);
        }
    }).detach();
    MovieWriter::VideoTrack track;
    track.codec = std::strcmp(at(codec), "hevc") == 0 ? VideoCodec::HEVC : VideoCodec::H264;
    track.width = std::atoi(at(width));
    track.height = std::atoi(at(height));
    track.frameRate = std::atoi(at(frameRate));
    track.bitrateBps = std::atoll(at(bitrateBps));
    track.maxKeyFrameInterval = std::atoi(at(keyFrameInterval));
    QByteArray line;
    try {
        const double cost = EncoderCalibration::cpuSecondsPerPixel(track, QFile::decodeName(at(scratchFolder)),
                                                                   std::atoi(at(frames)));
        line = kFigureLine + QByteArray::number(cost, 'g', 17);
    } catch (const Error& error) {
        line = kFailureLine + error.errorDescription().toUtf8();
    } catch (const std::exception& error) {
        line = kFailureLine + QByteArray(error.what());
    }
    line.replace('\n', ' ');
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(nullptr);
    // Without the exit's destructors: the encoder's libraries are done with.
    std::_Exit(0);
}

}  // namespace rendivo

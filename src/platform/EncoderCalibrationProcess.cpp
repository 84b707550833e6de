#include "platform/EncoderCalibrationProcess.h"

#include "model/Error.h"
#include "platform/EncoderCalibration.h"
#include "platform/EncoderThreads.h"
#include "platform/LinuxProcessReaper.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace rendivo {

namespace {

// The helper's arguments after its name, in this order.
enum class HelperArgument : int {
    parentPid = 1,
    niceIncrement,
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

// What the helper's one line of output starts with.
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

// Waits until `child` has died, without collecting it: how it ended.
siginfo_t deathOf(pid_t child) {
    siginfo_t death{};
    while (waitid(P_PID, id_t(child), &death, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    return death;
}

// Collects `child` on a thread of its own, which nobody waits for; here
// when no thread can be had.
void collectApart(const std::shared_ptr<ProcessReaper>& reaper, pid_t child) {
    try {
        std::thread([reaper, child] {
            // Not the name of the thread that made it (a measurement's).
            pthread_setname_np(pthread_self(), "rendivo.reap");
            reaper->reap(child);
        }).detach();
    } catch (const std::system_error&) {
        reaper->reap(child);
    }
}

}  // namespace

EncoderCalibrationProcess::EncoderCalibrationProcess(const MovieWriter::VideoTrack& track,
                                                     const QString& scratchFolder, int frames, int niceIncrement,
                                                     std::shared_ptr<ProcessReaper> reaper)
    : m_scratch(scratchFolder),
      m_reaper(reaper ? std::move(reaper) : std::make_shared<LinuxProcessReaper>()) {
    const QByteArray program = calibrationHelperPath();
    QList<QByteArray> arguments(int(HelperArgument::count));
    const auto set = [&arguments](HelperArgument which, QByteArray value) { arguments[int(which)] = std::move(value); };
    arguments[0] = program;
    set(HelperArgument::parentPid, QByteArray::number(getpid()));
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

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        throw calibrationFailed(QStringLiteral("no pipe: %1").arg(errnoDescription(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing else of this process's (its sockets, its files) stays open.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (error != 0) {
        close(output[0]);
        throw calibrationFailed(QStringLiteral("%1 cannot be started: %2").arg(QFile::decodeName(program), errnoDescription(error)));
    }
    m_pid = pid;
    m_output = output[0];
}

EncoderCalibrationProcess::~EncoderCalibrationProcess() {
    kill();
    if (m_output >= 0)
        close(m_output);
    if (m_pid <= 0)
        return;
    if (!m_dead)
        deathOf(m_pid);
    // Nothing writes into the folder any more.
    m_scratch.remove();
    collectApart(m_reaper, m_pid);
}

void EncoderCalibrationProcess::kill() {
    std::lock_guard lock(m_mutex);
    if (m_pid > 0 && !m_killed)
        ::kill(m_pid, SIGKILL);
    m_killed = true;
}

double EncoderCalibrationProcess::result() {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(m_output);
    m_output = -1;
    const siginfo_t death = deathOf(m_pid);
    m_dead = true;
    m_scratch.remove();
    {
        std::lock_guard lock(m_mutex);
        if (m_killed)
            throw EncoderCalibration::Stopped{};
    }
    const QByteArray line = QByteArray::fromStdString(text).trimmed();
    if (line.startsWith(kFigureLine)) {
        bool valid = false;
        const double cost = line.mid(int(std::strlen(kFigureLine))).toDouble(&valid);
        if (valid && cost > 0)
            return cost;
    }
    if (line.startsWith(kFailureLine))
        throw EncodingError(QString::fromUtf8(line.mid(int(std::strlen(kFailureLine)))));
    if (death.si_code == CLD_KILLED || death.si_code == CLD_DUMPED)
        throw calibrationFailed(QStringLiteral("%1 ended by signal %2").arg(QLatin1StringView(kProgram)).arg(death.si_status));
    throw calibrationFailed(QStringLiteral("%1 ended (status %2) without a figure")
                     .arg(QLatin1StringView(kProgram))
                     .arg(death.si_code == CLD_EXITED ? death.si_status : -1));
}

void EncoderCalibrationProcess::serve(int argc, char** argv) {
    // Dies with the thread that started it, which waits for it; one whose
    // parent is already gone ends here.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    using enum HelperArgument;
    const auto at = [argv](HelperArgument which) { return argv[int(which)]; };
    if (argc != int(count) || getppid() != pid_t(std::atoll(at(parentPid)))) {
        std::fprintf(stderr, "%s: started by another program than Rendivo\n", EncoderCalibrationProcess::kProgram);
        std::_Exit(2);
    }
    // Before any thread: the encoder's threads start at this priority.
    lowerOwnPriority(std::atoi(at(niceIncrement)));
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

#pragma once

// Holds one thread of this process still, wherever it is, until released: a
// latch for a thread that has no seam of its own (a writer's encoder thread
// waiting for work). The thread runs a signal handler that waits on a pipe;
// what it was doing goes on once the handler returns (a wait it was in is
// woken and looks again).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

namespace rendivo::test {

// The ids of the threads of process `pid` (0: this one) named `name`, as
// /proc gives them.
inline std::set<pid_t> threadsNamed(const QByteArray& name, qint64 pid = 0) {
    std::set<pid_t> found;
    const QDir tasks(pid == 0 ? QStringLiteral("/proc/self/task") : QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            found.insert(static_cast<pid_t>(task.toInt()));
    }
    return found;
}

// The ids of the processes whose parent is `pid` (0: this one), those ended
// but not collected yet included.
inline std::set<pid_t> childProcesses(qint64 pid = 0) {
    const qint64 parent = pid == 0 ? qint64(getpid()) : pid;
    std::set<pid_t> found;
    const QDir processes(QStringLiteral("/proc"));
    for (const QString& entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t id = pid_t(entry.toInt(&number));
        QFile stat(processes.filePath(entry + QStringLiteral("/stat")));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "id (name) state parent ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            found.insert(id);
    }
    return found;
}

class HeldOwnThread {
public:
    // Holds the thread named `name` that is not among `others`, once it has
    // that name (at most `limit`). false when none appeared or it could not
    // be held.
    bool holdNew(const QByteArray& name, const std::set<pid_t>& others,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            for (pid_t tid : test::threadsNamed(name))
                if (!others.contains(tid))
                    return hold(tid);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    bool hold(pid_t tid) {
        if (m_held || pipe(s_entered) != 0)
            return false;
        if (pipe(s_release) != 0) {
            closePipe(s_entered);
            return false;
        }
        struct sigaction action {};
        action.sa_handler = &HeldOwnThread::wait;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal(), &action, &m_previous);
        if (syscall(SYS_tgkill, getpid(), tid, signal()) != 0 || !readByte(s_entered[0])) {
            sigaction(signal(), &m_previous, nullptr);
            closePipe(s_entered);
            closePipe(s_release);
            return false;
        }
        m_held = true;
        return true;
    }

    // Lets the thread go on, and waits until it has left the handler.
    void release() {
        if (!m_held)
            return;
        m_held = false;
        const char go = 1;
        while (write(s_release[1], &go, 1) < 0 && errno == EINTR) {
        }
        readByte(s_entered[0]);
        sigaction(signal(), &m_previous, nullptr);
        closePipe(s_entered);
        closePipe(s_release);
    }

    ~HeldOwnThread() { release(); }

private:
    static int signal() { return SIGRTMIN + 7; }

    static void wait(int) {
        const int saved = errno;
        char byte = 1;
        while (write(s_entered[1], &byte, 1) < 0 && errno == EINTR) {
        }
        while (read(s_release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        while (write(s_entered[1], &byte, 1) < 0 && errno == EINTR) {
        }
        errno = saved;
    }

    static bool readByte(int fd) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 20000) != 1)
            return false;
        char byte = 0;
        return read(fd, &byte, 1) == 1;
    }

    static void closePipe(int (&ends)[2]) {
        close(ends[0]);
        close(ends[1]);
    }

    static inline int s_entered[2] = {-1, -1};
    static inline int s_release[2] = {-1, -1};
    struct sigaction m_previous {};
    bool m_held = false;
};

}  // namespace rendivo::test

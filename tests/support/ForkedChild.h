#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace rendivo::test {

// A process of its own that stands for another program: forked from the
// test, it does its work, says what the test needs to know and then waits
// until it is killed, as a live program does until it ends. Forked from a
// process with threads, the child makes system calls only and never returns
// into the test.
class ForkedChild {
public:
    // `work(report)` runs in the child: system calls only, writing what it
    // has to tell on the descriptor `report`; false ends the child at once.
    template <class Work>
    explicit ForkedChild(Work work) {
        const pid_t self = getpid();
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // Never outlives the test.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != self || !work(report[1]))
                _exit(1);
            close(report[1]);
            for (;;)
                pause();
        }
        close(report[1]);
        if (m_pid > 0)
            m_report = readToEnd(report[0]);
        close(report[0]);
    }
    ~ForkedChild() { kill(); }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // What the child's work wrote; empty when it failed.
    const QByteArray& report() const { return m_report; }

    // Kills the child with SIGKILL and collects it: whatever it held, the
    // system has let go of by then.
    void kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }

private:
    // What the child reports until it closes its end (a minute at most: only
    // a hung child takes that long).
    static QByteArray readToEnd(int fd) {
        QByteArray text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, n);
            else if (n == 0 || errno != EINTR)
                return text;
        }
        return {};
    }

    pid_t m_pid = -1;
    QByteArray m_report;
};

}  // namespace rendivo::test

#pragma once

#include "platform/CalibrationScratch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace rendivo::test {

// A process of its own that makes a scratch folder in `parent` the way a
// measurement's owner does, starts a movie in it as the helper would, and
// holds its claim until it is killed, as a program killed in the middle of
// a measurement is. Forked from a process with threads, the child makes
// system calls only and never returns into the test.
class ClaimingProcess {
public:
    explicit ClaimingProcess(const QString& parent) {
        QByteArray pattern = QFile::encodeName(
            QDir(parent).filePath(QString::fromLatin1(CalibrationScratch::kPrefix) + QStringLiteral("XXXXXX")));
        char* const name = pattern.data();
        const pid_t self = getpid();
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // Never outlives the test.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != self)
                _exit(1);
            const int claim = CalibrationScratch::makeClaimed(name);
            const int folder = claim >= 0 ? open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            const int movie =
                folder >= 0 ? openat(folder, "calibration-0.mov", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
            static const char piece[4096] = {};
            const std::size_t length = std::strlen(name);
            if (movie < 0 || write(movie, piece, sizeof piece) != ssize_t(sizeof piece) ||
                write(report[1], name, length) != ssize_t(length))
                _exit(1);
            close(report[1]);
            for (;;)
                pause();
        }
        close(report[1]);
        if (m_pid > 0)
            m_folder = QFile::decodeName(readToEnd(report[0]));
        close(report[0]);
    }
    ~ClaimingProcess() { kill(); }
    ClaimingProcess(const ClaimingProcess&) = delete;
    ClaimingProcess& operator=(const ClaimingProcess&) = delete;

    // The folder made; empty when the child failed.
    const QString& folder() const { return m_folder; }

    // Kills the child and collects it: its claim is let go of by then.
    void kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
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
    QString m_folder;
};

}  // namespace rendivo::test

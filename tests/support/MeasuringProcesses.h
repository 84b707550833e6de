#pragma once

// Finds and watches the encoder measurement's helpers
// (EncoderCalibrationProcess), which are not children of the process that
// started them: they are found through /proc and watched through a process
// descriptor.

#include "platform/EncoderCalibrationProcess.h"
#include "platform/OwnedDescriptor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

namespace rendivo::test {

// Whether process `id` runs the helper program (its name, as /proc cuts it).
inline bool runsMeasuringProgram(pid_t id) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(id));
    if (!comm.open(QIODevice::ReadOnly))
        return false;
    const QByteArray name = comm.readAll().trimmed();
    return !name.isEmpty() && QByteArray(EncoderCalibrationProcess::kProgram).startsWith(name);
}

// The measuring processes that process `starter` (0: this one) started and
// still holds a lifeline of: a helper is its when the pipe on the helper's
// lifeline descriptor is one `starter` holds too. Another program's
// helpers, and the short-lived program that starts each (the parent of a
// measuring process while it lives), are not among them. A measuring
// process is `starter`'s child once the program that started it has ended,
// when orphans come back to `starter`.
inline std::set<pid_t> measuringProcessesOf(qint64 starter = 0) {
    const qint64 owner = starter == 0 ? qint64(getpid()) : starter;
    std::set<QString> ownPipes;
    const QDir ownDescriptors(QStringLiteral("/proc/%1/fd").arg(owner));
    for (const QString& fd : ownDescriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(ownDescriptors.filePath(fd));
        if (target.contains(QStringLiteral("pipe:[")))
            ownPipes.insert(QFileInfo(target).fileName());
    }
    std::map<pid_t, qint64> parents;  // of the helpers with such a lifeline
    const QDir processes(QStringLiteral("/proc"));
    for (const QString& entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t id = pid_t(entry.toInt(&number));
        if (!number || !runsMeasuringProgram(id))
            continue;
        QFile stat(processes.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2)
            continue;
        const QString lifeline = QFile::symLinkTarget(processes.filePath(entry + QStringLiteral("/fd/3")));
        if (!lifeline.isEmpty() && ownPipes.contains(QFileInfo(lifeline).fileName()))
            parents[id] = fields[1].toLongLong();
    }
    std::set<pid_t> found;
    for (const auto& [id, parent] : parents) {
        const bool starts = std::any_of(parents.begin(), parents.end(),
                                        [id](const auto& other) { return other.second == qint64(id); });
        if (!starts)
            found.insert(id);
    }
    return found;
}

// Whether `id` is a child of this process, ended or not: only a child can be
// waited for.
inline bool isOwnChild(pid_t id) {
    siginfo_t state{};
    return waitid(P_PID, id_t(id), &state, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

// Watches process `id` from now on through a process descriptor, so that
// its end is seen even once the system has collected it and given its id
// to another process.
class ProcessWatch {
public:
    explicit ProcessWatch(pid_t id) : m_fd(pidfd_open(id, 0)) {}

    // Whether the process has ended within `timeoutMs`; at once when it had
    // ended before the watch began.
    bool ended(int timeoutMs) const {
        if (!m_fd.valid())
            return true;
        pollfd watched{m_fd.get(), POLLIN, 0};
        int ready = 0;
        while ((ready = poll(&watched, 1, timeoutMs)) < 0 && errno == EINTR) {
        }
        return ready > 0;
    }

private:
    OwnedDescriptor m_fd;
};

}  // namespace rendivo::test

#pragma once

#include "support/ForkedChild.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rendivo::test {

// A process of its own that locks a folder the way a recording process
// does (an exclusive flock on the folder's descriptor) and holds the lock
// until it is killed, as a live take's process holds it until it ends.
class FolderLockHolder {
public:
    explicit FolderLockHolder(const QString& folder)
        : m_path(QFile::encodeName(folder)), m_child([path = m_path.constData()](int report) {
              const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
              return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && write(report, "1", 1) == 1;
          }) {}

    // Whether the child holds the lock now.
    bool holding() const { return m_child.report() == "1"; }
    // Kills the child with SIGKILL: the lock is free once this returns.
    void kill() { m_child.kill(); }

private:
    QByteArray m_path;
    ForkedChild m_child;
};

}  // namespace rendivo::test

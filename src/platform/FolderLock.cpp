/*
 * Opens the folder as a directory and takes a non-blocking exclusive flock on that descriptor; the
 * lock counts as held only once m_descriptor owns it.
 */
#include "platform/FolderLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace rendivo {

FolderLock::Outcome FolderLock::tryLock(const QString& folder) {
    unlock();
    m_error.clear();
    const auto unavailable = [this](int error) {
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return Outcome::unavailable;
    };
    const QByteArray path = QFile::encodeName(folder);
    // O_DIRECTORY: never a FIFO or a device, whose open could block or act.
    OwnedDescriptor descriptor(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.valid())
        return unavailable(errno);
    int result = 0;
    // A signal interrupting flock (EINTR) is retried instead of being reported.
    do
        result = ::flock(descriptor.get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return errno == EWOULDBLOCK ? Outcome::busy : unavailable(errno);
    m_descriptor = std::move(descriptor);
    return Outcome::held;
}

}  // namespace rendivo

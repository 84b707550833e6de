#pragma once

#include "platform/OwnedDescriptor.h"

#include <QString>

namespace rendivo {

// An exclusive advisory lock on a folder itself (flock on the folder's own
// descriptor), which tells a folder a live process works in from one a
// process that has ended left behind: the kernel lets go of the lock when
// its holder's process ends, however it ends (a crash, SIGKILL). It adds no
// file to the folder.
//
// Locks conflict between separate opens of the folder, so two FolderLocks on
// one folder conflict inside one process too. A file system that has no
// such locks (NFS emulates flock with byte-range locks that a folder cannot
// take) answers `unavailable`: the caller decides what to do without one.
// The descriptor is close-on-exec, so that a program started meanwhile does
// not keep the lock alive past its holder.
//
// Used on one thread; movable, never copied; the lock is held until
// unlock() or the destruction.
class FolderLock {
public:
    enum class Outcome {
        held,         // this object holds it now
        busy,         // someone else holds it
        unavailable,  // it could not be tried: no such folder, not a folder, no locks there (see error())
    };

    FolderLock() = default;

    // Tries once and never waits; lets go of any lock held before first.
    // Follows a symbolic link to the folder, where the lock is.
    Outcome tryLock(const QString& folder);
    bool isHeld() const { return m_descriptor.valid(); }
    // Nothing when none is held.
    void unlock() { m_descriptor.reset(); }
    // Why the last tryLock answered `unavailable` (the system's words), else empty.
    const QString& error() const { return m_error; }

private:
    OwnedDescriptor m_descriptor;
    QString m_error;
};

}  // namespace rendivo

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "platform/OwnedDescriptor.h"

namespace rendivo {

// What decides which process is a user's running instance: an exclusive
// lock (flock) on kFileName in the user's settings folder, the folder that
// also decides the library. The kernel drops it when its holder ends, however
// it ends (kill -9 included), and nothing another user makes in a shared
// place comes between two launches of the user. The holder keeps a short
// record in the same file: its process, and the sockets where it answers.
//
// The folder must be this user's and not writable by all, the file a
// regular file of this user's with no other name (never followed through a
// symbolic link, nor a hard link's second name), narrowed to 0600. The descriptor is not passed on to the programs this
// one starts, so the lock ends with this process. One object, one thread.
class InstanceLock {
public:
    static constexpr char kFileName[] = "instance.lock";

    enum class State {
        taken,        // this object holds the lock
        held,         // another process (or another object) holds it
        unavailable,  // no lock can be had here: error() says why
    };

    // What the holder says of itself. `listening` is false while it starts
    // (it has the lock but no socket yet).
    struct Holder {
        qint64 pid = 0;
        QString program;
        bool listening = false;
        QStringList addresses;  // LocalLineServer addresses, in the order to try
    };

    // Makes the folder when it is missing and opens (or makes) the file;
    // takes nothing yet.
    explicit InstanceLock(const QString& folder);
    // Lets the lock go, as release() does.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Never blocks; `taken` again while this object holds it.
    State tryTake();
    // Why no lock can be had; empty otherwise.
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }

    // The holder's record; nullopt while there is no complete one (its
    // holder has just taken the lock, or none ever wrote one) and when the
    // process it names is gone (the record of a run that was killed, read
    // before the next holder replaced it).
    std::optional<Holder> readHolder() const;
    // Replaces the record; only while taken. Addresses with a line break are
    // left out.
    bool publish(const Holder& holder);
    // Empties the record and lets the lock go; tryTake() may take it again.
    void release();

private:
    QString m_path;
    QString m_error;
    OwnedDescriptor m_fd;
    bool m_taken = false;
};

}  // namespace rendivo

#pragma once

#include "model/RecordingProject.h"
#include "platform/FolderLock.h"
#include "storage/ProjectPackage.h"

#include <QString>

#include <optional>

namespace rendivo {

// The record of one project folder as it stands now, read under the
// folder's lock (FolderLock): the lock a recording process holds on its live
// take and that every store takes around a write of "project.json", so that
// nothing another program writes lands between this read and the write that
// follows it. Other programs of the user may share the library folder (two
// settings folders, a shared or network folder), each with its own copy of
// the records it read.
//
// A folder another process holds is either its live take (the record says
// "recording"), answered at once, or a record another program is writing at
// this moment, tried again for up to kPatienceMs. A folder that cannot be
// locked at all (a file system without locks) is read without the lock.
//
// Used on one thread; holds the lock until unlock() or its destruction.
class LockedProjectRead {
public:
    enum class Holder {
        thisRead,        // the lock is held here
        anotherProcess,  // someone else holds it
        nobody,          // the folder takes no lock (or is gone): read without one
    };
    static constexpr int kPatienceMs = 500;

    explicit LockedProjectRead(const ProjectPackage& package);

    Holder holder() const { return m_holder; }
    // The record read, or nothing when it could not be read (see readError()).
    const std::optional<RecordingProject>& project() const { return m_project; }
    const QString& readError() const { return m_readError; }
    // Another process holds the folder and its record says "recording".
    bool isRecordedElsewhere() const;
    void unlock() { m_lock.unlock(); }

private:
    void read(const ProjectPackage& package);

    FolderLock m_lock;
    Holder m_holder = Holder::nobody;
    std::optional<RecordingProject> m_project;
    QString m_readError;
};

}  // namespace rendivo

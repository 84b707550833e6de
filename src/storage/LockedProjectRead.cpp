/*
 * Reads a project's record while trying to hold its folder lock. The constructor loops: when the
 * lock is held, or locking is unavailable, it reads once and stops. When the folder is busy, it
 * reads anyway and stops at once if that record says "recording", otherwise it retries every 20 ms
 * until kPatienceMs has passed. Each read() starts over, so only the last attempt's record or
 * error remains.
 */
#include "storage/LockedProjectRead.h"

#include "model/LogCategories.h"

#include <chrono>
#include <exception>
#include <thread>

namespace rendivo {

LockedProjectRead::LockedProjectRead(const ProjectPackage& package) {
    using Clock = std::chrono::steady_clock;
    // The steady clock keeps a change of the wall clock from stretching or cutting the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        switch (m_lock.tryLock(package.directory())) {
        case FolderLock::Outcome::held:
            m_holder = Holder::thisRead;
            read(package);
            return;
        case FolderLock::Outcome::unavailable:
            qCWarning(log::projects, "Could not lock %s (%s); reading its record without the lock",
                      qUtf8Printable(package.directory()), qUtf8Printable(m_lock.error()));
            m_holder = Holder::nobody;
            read(package);
            return;
        case FolderLock::Outcome::busy:
            break;
        }
        // A live take holds its folder for as long as it records: no use
        // waiting for it. Anyone else holds it for the moment of one write.
        m_holder = Holder::anotherProcess;
        // Reading without the lock gives isRecordedElsewhere() a record to check. When time runs
        // out, the caller keeps this latest unlocked read, with holder anotherProcess.
        read(package);
        if (isRecordedElsewhere() || Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool LockedProjectRead::isRecordedElsewhere() const {
    return m_holder == Holder::anotherProcess && m_project && m_project->status == RecordingProject::Status::recording;
}

void LockedProjectRead::read(const ProjectPackage& package) {
    // Clearing both first keeps a failed retry from leaving an earlier record beside its error.
    m_project.reset();
    m_readError.clear();
    try {
        m_project = package.loadProject();
    } catch (const std::exception& error) {
        m_readError = QString::fromUtf8(error.what());
    }
}

}  // namespace rendivo

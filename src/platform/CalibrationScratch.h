#pragma once

#include <QString>

#include <chrono>

namespace rendivo {

// The private scratch folder of one encoder measurement, kPrefix and six
// random characters in a parent folder (TemporaryFolder), and
// its owner's claim on it: an exclusive flock on the file kLockName inside,
// which the kernel lets go of when the owner's process ends, however it ends.
// The lock file gets its final name only once it is locked, so a folder
// whose kLockName can be locked by someone else has no live owner: a
// program killed in the middle of a measurement left it behind.
//
// Making a folder first removes such abandoned folders from the same parent
// (removeAbandoned), so that nothing a killed program wrote stays there for
// good; live ones, whichever program, session or user they belong to, are
// never touched.
//
// Used on one thread; the claim is held until remove() or the destruction.
class CalibrationScratch {
public:
    static constexpr char kPrefix[] = "rendivo-calibration-";
    static constexpr char kLockName[] = "owner.lock";
    // A folder without a lock file is either being made (for microseconds,
    // until its lock file is renamed) or was left by a program from before
    // the lock existed, or by one killed in that moment; it is removed once
    // nothing has changed in it for this long.
    static constexpr std::chrono::minutes kUnclaimedAge{10};

    // Removes the abandoned folders in `parent`, then makes a folder there
    // and claims it. Throws an Error when the folder cannot be made, or
    // `parent` is empty.
    explicit CalibrationScratch(const QString& parent);
    // remove()
    ~CalibrationScratch();
    CalibrationScratch(const CalibrationScratch&) = delete;
    CalibrationScratch& operator=(const CalibrationScratch&) = delete;

    const QString& path() const { return m_path; }

    // Removes the folder with what is in it, then lets go of the claim;
    // nothing once done. A removal that fails leaves the folder unclaimed,
    // for a later start to remove.
    void remove();

    // Makes the folder `pattern` names (its last six characters "XXXXXX",
    // replaced by the name made, as mkdtemp does) and claims it. Answers
    // the descriptor that holds the claim (close-on-exec), or -1 with errno
    // set and nothing left behind. On a file system without locks the
    // folder is made unclaimed (kUnclaimedAge keeps it). Only system calls,
    // no allocation: a child forked from a process with threads may call it.
    static int makeClaimed(char* pattern) noexcept;

    // Removes every folder in `parent` named kPrefix… and owned by this
    // user whose lock is free, or that has no lock file and is older than
    // kUnclaimedAge. Symbolic links are never followed, neither as the
    // folder nor inside it. What cannot be read or removed is left alone.
    static void removeAbandoned(const QString& parent);

private:
    QString m_path;
    int m_claim = -1;  // the locked kLockName; -1 once let go of
};

}  // namespace rendivo

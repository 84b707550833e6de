#include "platform/CalibrationScratch.h"

#include "model/Error.h"
#include "model/LogCategories.h"
#include "platform/OwnedDescriptor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace rendivo {

namespace {

// The lock file's name until it is locked.
constexpr char kNewLockName[] = "owner.lock.new";

// Deeper folders than this are left: the helper writes none at all.
constexpr int kMaxDepth = 8;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names in the folder `folder` (without "." and "..") that are longer
// than `prefix` and start with it; empty when it cannot be read. Read in
// full before anything in it is removed.
std::vector<std::string> namesIn(int folder, std::string_view prefix = {}) {
    std::vector<std::string> names;
    const int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0)
        return names;
    DIR* entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return names;
    }
    rewinddir(entries);
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && name.size() > prefix.size() && name.starts_with(prefix))
            names.emplace_back(name);
    }
    closedir(entries);
    return names;
}

// Removes what is in `folder`, through its descriptor: a link is removed,
// never followed, and what is removed is what is in this very folder even
// if its name has meanwhile come to mean another.
void emptyFolder(int folder, int depth) {
    for (const std::string& name : namesIn(folder)) {
        if (unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR || depth >= kMaxDepth)
            continue;
        const OwnedDescriptor inner(openat(folder, name.c_str(), kFolderFlags));
        if (!inner.valid())
            continue;
        emptyFolder(inner.get(), depth + 1);
        unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

// Removes the folder `folder`, which `at` + `name` names. The last step
// removes the name only if it is an empty folder: one made meanwhile under
// the same name holds its lock file.
bool removeFolder(int at, const char* name, int folder) {
    emptyFolder(folder, 0);
    return unlinkat(at, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Removes the folder `name` in `parent` when it belongs to this user and
// has lost its owner; leaves it otherwise, and on any failure.
void removeIfAbandoned(int parent, const char* name) {
    const OwnedDescriptor folder(openat(parent, name, kFolderFlags));
    struct stat info {};
    // Files are made with the effective user's id.
    if (!folder.valid() || fstat(folder.get(), &info) != 0 || info.st_uid != geteuid())
        return;
    // Open for writing: NFS emulates flock with a byte-range lock, whose
    // exclusive kind needs it.
    const OwnedDescriptor lock(
        openat(folder.get(), CalibrationScratch::kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int openError = errno;
    struct stat lockInfo {};
    if (lock.valid() && fstat(lock.get(), &lockInfo) == 0 && S_ISREG(lockInfo.st_mode)) {
        // Free: the process that held it has ended. Held (EWOULDBLOCK), or
        // not to be known (a file system without locks): kept. Taken here, it
        // is held until the removal is done, so that another start sweeping
        // at the same time leaves this folder to this one.
        if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            return;
    } else if (lock.valid() || openError == ENOENT || openError == ELOOP || openError == EISDIR) {
        // No lock file of ours: none, or something else under its name.
        const auto unclaimedSeconds = std::chrono::seconds(CalibrationScratch::kUnclaimedAge).count();
        if (std::time(nullptr) - info.st_mtim.tv_sec <= unclaimedSeconds)
            return;
    } else {
        return;
    }
    if (removeFolder(parent, name, folder.get()))
        qCInfo(log::capture, "Removed %s, an encoder measurement's scratch folder that its program left behind", name);
}

}  // namespace

CalibrationScratch::CalibrationScratch(const QString& parent) {
    // QDir("") would make it in the working folder, where no later start looks.
    if (parent.isEmpty())
        throw EncodingError(QStringLiteral("The encoder calibration failed: no folder to make its scratch folder in"));
    removeAbandoned(parent);
    QByteArray pattern =
        QFile::encodeName(QDir(parent).filePath(QString::fromLatin1(kPrefix) + QStringLiteral("XXXXXX")));
    m_claim = makeClaimed(pattern.data());
    if (m_claim < 0)
        throw EncodingError(QStringLiteral("The encoder calibration failed: no scratch folder in %1: %2")
                                .arg(parent, QString::fromLocal8Bit(std::strerror(errno))));
    m_path = QFile::decodeName(pattern);
}

CalibrationScratch::~CalibrationScratch() { remove(); }

void CalibrationScratch::remove() {
    if (m_claim < 0)
        return;
    // Removed while still claimed: a start in between sees a live owner.
    const QByteArray path = QFile::encodeName(m_path);
    const OwnedDescriptor folder(open(path.constData(), kFolderFlags));
    if (folder.valid())
        removeFolder(AT_FDCWD, path.constData(), folder.get());
    close(m_claim);
    m_claim = -1;
}

int CalibrationScratch::makeClaimed(char* pattern) noexcept {
    if (!mkdtemp(pattern))
        return -1;
    const int folder = open(pattern, kFolderFlags);
    int lock = -1;
    if (folder >= 0) {
        lock = openat(folder, kNewLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The final name only once locked: a kLockName that someone else
        // can lock never belongs to a live owner. Nobody else can hold this
        // new file's lock: a failure means a file system without locks, where
        // the folder stays unclaimed, as one being made is, rather than the
        // measurement failing.
        if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0 &&
            renameat(folder, kNewLockName, folder, kLockName) != 0) {
            const int error = errno;
            close(lock);
            lock = -1;
            unlinkat(folder, kNewLockName, 0);
            errno = error;
        }
    }
    if (lock < 0) {
        const int error = errno;
        if (folder >= 0)
            close(folder);
        rmdir(pattern);
        errno = error;
        return -1;
    }
    close(folder);
    return lock;
}

void CalibrationScratch::removeAbandoned(const QString& parent) {
    const QByteArray parentPath = QFile::encodeName(parent);
    const OwnedDescriptor folder(open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return;
    for (const std::string& name : namesIn(folder.get(), kPrefix))
        removeIfAbandoned(folder.get(), name.c_str());
}

}  // namespace rendivo

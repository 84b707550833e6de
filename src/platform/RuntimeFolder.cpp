#include "platform/RuntimeFolder.h"

#include "model/LogCategories.h"
#include "platform/OwnedDescriptor.h"
#include "platform/TemporaryFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace rendivo {

namespace {

constexpr mode_t kUserOnly = S_IRWXU;

QString octal(mode_t mode) { return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

// A folder opened without following a symbolic link at its own name (the
// folders above it are the system's, and may be links), with its status.
struct OpenFolder {
    OwnedDescriptor fd;
    struct stat info {};
    QString why;  // why it is not a folder of this user's; empty when it is

    explicit OpenFolder(const QByteArray& path) {
        // O_NONBLOCK: a named pipe at the name must not hold the launch.
        fd.reset(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) {
            const int error = errno;
            struct stat entry {};
            if (::lstat(path.constData(), &entry) != 0)
                why = QString::fromLocal8Bit(std::strerror(error));
            else if (S_ISLNK(entry.st_mode))
                why = QStringLiteral("a symbolic link");
            else if (!S_ISDIR(entry.st_mode))
                why = QStringLiteral("not a folder");
            else if (entry.st_uid != ::geteuid())
                why = QStringLiteral("owned by user %1").arg(entry.st_uid);
            else
                why = QString::fromLocal8Bit(std::strerror(error));
            return;
        }
        if (::fstat(fd.get(), &info) != 0)
            why = QString::fromLocal8Bit(std::strerror(errno));
        else if (info.st_uid != ::geteuid())
            why = QStringLiteral("owned by user %1").arg(info.st_uid);
    }
};

// Why XDG_RUNTIME_DIR's `path` is not for this user's sockets; empty when it is.
QString whyNotPrivate(const QByteArray& path) {
    if (!path.startsWith('/'))
        return QStringLiteral("not an absolute path");
    const OpenFolder folder(path);
    if (!folder.why.isEmpty())
        return folder.why;
    if (folder.info.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("open to others, mode %1").arg(octal(folder.info.st_mode));
    return {};
}

// Why a folder of this user's could not be had at a name.
struct Refusal {
    QString why;
    bool nameTaken;  // by something left alone; another name may do
};

// Makes `path` a folder of this user's with mode 0700, or finds it one
// already (narrowed to 0700 when its mode is wider); nullopt when it is,
// else why not, leaving what is there alone.
std::optional<Refusal> makePrivate(const QByteArray& path) {
    if (::mkdir(path.constData(), kUserOnly) != 0 && errno != EEXIST)
        return Refusal{QString::fromLocal8Bit(std::strerror(errno)), false};
    const OpenFolder folder(path);
    if (!folder.why.isEmpty())
        return Refusal{folder.why, true};
    // Through the descriptor checked above: not whatever the name may have
    // come to mean since. A umask may also have taken the user's own rights.
    const mode_t mode = folder.info.st_mode & 0777;
    if (mode != kUserOnly) {
        if (::fchmod(folder.fd.get(), kUserOnly) != 0)
            return Refusal{QStringLiteral("mode %1, which cannot be changed (%2)")
                               .arg(octal(mode), QString::fromLocal8Bit(std::strerror(errno))),
                           true};
        if (mode & (S_IRWXG | S_IRWXO))
            qCInfo(log::app, "%s was open to others (mode %s); narrowed to 0700", path.constData(),
                   qUtf8Printable(octal(mode)));
    }
    return std::nullopt;
}

}  // namespace

RuntimeFolder RuntimeFolder::find() {
    QStringList refused;
    const auto found = [&refused](const QString& path) {
        if (!refused.isEmpty())
            qCWarning(log::app, "%s; runtime files go to %s", qUtf8Printable(refused.join(QStringLiteral("; "))),
                      qUtf8Printable(path));
        return RuntimeFolder{path};
    };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString why = whyNotPrivate(runtime);
        if (why.isEmpty())
            return found(QFile::decodeName(runtime));
        refused << QStringLiteral("XDG_RUNTIME_DIR (%1) is not a folder only this user can enter (%2)")
                       .arg(QFile::decodeName(runtime), why);
    }
    const TemporaryFolder temporary = TemporaryFolder::find();
    if (!temporary.path.isEmpty()) {
        const QString name = QLatin1StringView(kPrefix) + QString::number(::geteuid());
        for (int index = 1; index <= kNames; ++index) {
            const QString path = QDir(temporary.path).filePath(index == 1 ? name : name + QStringLiteral("-%1").arg(index));
            const std::optional<Refusal> refusal = makePrivate(QFile::encodeName(path));
            if (!refusal)
                return found(path);
            if (!refusal->nameTaken) {
                refused << QStringLiteral("%1 cannot be made (%2)").arg(path, refusal->why);
                break;  // nor can any other name there
            }
            refused << QStringLiteral("%1 is not a folder of this user's (%2), left alone").arg(path, refusal->why);
        }
    }
    // Why there is no temporary folder is in the log already.
    qCWarning(log::app, "No folder for runtime files%s%s", refused.isEmpty() ? "" : ": ",
              qUtf8Printable(refused.join(QStringLiteral("; "))));
    return {};
}

}  // namespace rendivo

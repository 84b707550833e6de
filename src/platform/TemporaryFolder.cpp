#include "platform/TemporaryFolder.h"

#include "model/LogCategories.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace rendivo {

namespace {

// Why `path` cannot hold temporary files; empty when it can.
QString whyUnusable(const QByteArray& path) {
    if (!path.startsWith('/'))
        return QStringLiteral("not an absolute path");
    struct stat info {};
    int error = 0;
    if (stat(path.constData(), &info) != 0)
        error = errno;
    else if (!S_ISDIR(info.st_mode))
        error = ENOTDIR;
    // Making a file in it needs both; the effective user's rights, as the
    // kernel checks them when the file is made.
    else if (faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        error = errno;
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

// Logs `line` unless it was logged before: each setting of TMPDIR (and
// what it led to) is reported once however often the folder is asked for.
void warnOnce(const QString& line) {
    static std::mutex mutex;
    static QSet<QString> logged;
    {
        std::lock_guard lock(mutex);
        if (logged.contains(line))
            return;
        logged.insert(line);
    }
    qCWarning(log::app, "%s", qUtf8Printable(line));
}

}  // namespace

TemporaryFolder TemporaryFolder::find() {
    const QByteArray variable = qgetenv("TMPDIR");
    QStringList refused;
    const auto refuse = [&refused](const QString& name, const QString& why) {
        refused << QStringLiteral("%1 is not a usable folder (%2)").arg(name, why);
    };
    if (!variable.isEmpty()) {
        const QString why = whyUnusable(variable);
        if (why.isEmpty())
            return {QFile::decodeName(variable), {}};
        refuse(QStringLiteral("TMPDIR (%1)").arg(QFile::decodeName(variable)), why);
    }
    // The C library's own fallbacks (tempnam), one folder on most systems.
    QList<QByteArray> fallbacks{QByteArrayLiteral(P_tmpdir)};
    if (fallbacks.front() != "/tmp")
        fallbacks << QByteArrayLiteral("/tmp");
    for (const QByteArray& fallback : fallbacks) {
        const QString why = whyUnusable(fallback);
        if (why.isEmpty()) {
            if (!refused.isEmpty())
                warnOnce(QStringLiteral("%1; temporary files go to %2")
                             .arg(refused.join(QStringLiteral("; ")), QFile::decodeName(fallback)));
            return {QFile::decodeName(fallback), {}};
        }
        refuse(QFile::decodeName(fallback), why);
    }
    TemporaryFolder none;
    none.problem = refused.join(QStringLiteral("; "));
    warnOnce(QStringLiteral("No folder for temporary files: %1").arg(none.problem));
    return none;
}

void TemporaryFolder::settle() {
    if (!qEnvironmentVariableIsSet("TMPDIR"))
        return;
    const TemporaryFolder folder = find();
    const QByteArray path = QFile::encodeName(folder.path);
    if (!path.isEmpty() && qgetenv("TMPDIR") != path)
        qputenv("TMPDIR", path);
}

}  // namespace rendivo

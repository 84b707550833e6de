/*
 * Moves a path to the desktop Trash, first making the user's data folder so that Qt finds a real
 * Trash there instead of the working folder.
 */
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace rendivo {

bool Trash::moveToTrash(const QString& path) {
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    const QFileInfo trashed(inTrash);
    if (!trashed.isRelative())
        return true;
    // A relative result means Qt trashed into ./files beside ./info, so the file is moved back,
    // its info entry is removed and both folders are removed if that leaves them empty.
    if (QFile::rename(inTrash, path)) {
        QDir trashFolder = trashed.absoluteDir();
        QFile::remove(trashFolder.filePath(QStringLiteral("../info/%1.trashinfo").arg(trashed.fileName())));
        trashFolder.cdUp();
        trashFolder.rmdir(QStringLiteral("files"));
        trashFolder.rmdir(QStringLiteral("info"));
    }
    return false;
}

}  // namespace rendivo

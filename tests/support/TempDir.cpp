/*
 * Implements the per-test temporary folder and a program-wide list of folders to delete at exit.
 * Registrations are guarded by one mutex; removeProgramEndFolders, called by the test entry before
 * it exits, deletes every listed folder and empties the list.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <mutex>
#include <stdexcept>

namespace rendivo::test {

TempDir::TempDir() {
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::write(const QString& name, const QByteArray& data) const {
    const QString path = filePath(name);
    // Parent folders of a nested name like "a/b.txt" are made first, since opening the file does
    // not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write test file");
    return path;
}

QByteArray TempDir::read(const QString& name) const {
    QFile file(filePath(name));
    // A missing or unreadable file reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

namespace {
// Function-local statics exist on first use, whatever order other static objects are built in.
std::mutex& programEndMutex() {
    static std::mutex mutex;
    return mutex;
}
QStringList& programEndFolders() {
    static QStringList folders;
    return folders;
}
}  // namespace

void removeAtProgramEnd(const QString& folder) {
    std::lock_guard lock(programEndMutex());
    programEndFolders().append(folder);
}

void removeProgramEndFolders() {
    std::lock_guard lock(programEndMutex());
    for (const QString& folder : std::as_const(programEndFolders()))
        QDir(folder).removeRecursively();
    programEndFolders().clear();
}

}  // namespace rendivo::test

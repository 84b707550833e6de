#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace rendivo::test {

// A temporary folder owned by one test, removed with it.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes `data` to `name` (folders created as needed) and returns the full path.
    QString write(const QString& name, const QByteArray& data) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// A folder that lives as long as the test program (a fixture's static state):
// the test entry removes it at the end, which runs no static destructors.
void removeAtProgramEnd(const QString& folder);
void removeProgramEndFolders();

}  // namespace rendivo::test

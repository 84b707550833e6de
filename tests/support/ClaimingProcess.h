#pragma once

#include "platform/CalibrationScratch.h"
#include "support/ForkedChild.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace rendivo::test {

// A process of its own that makes a scratch folder in `parent` the way a
// measurement's owner does, starts a movie in it as the helper would, and
// holds its claim until it is killed, as a program killed in the middle of
// a measurement is.
class ClaimingProcess {
public:
    explicit ClaimingProcess(const QString& parent)
        : m_pattern(QFile::encodeName(
              QDir(parent).filePath(QString::fromLatin1(CalibrationScratch::kPrefix) + QStringLiteral("XXXXXX")))),
          m_child([name = m_pattern.data()](int report) {
              const int claim = CalibrationScratch::makeClaimed(name);
              const int folder = claim >= 0 ? open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
              const int movie = folder >= 0
                                    ? openat(folder, "calibration-0.mov", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                                    : -1;
              static const char piece[4096] = {};
              const std::size_t length = std::strlen(name);
              return movie >= 0 && write(movie, piece, sizeof piece) == ssize_t(sizeof piece) &&
                     write(report, name, length) == ssize_t(length);
          }),
          m_folder(QFile::decodeName(m_child.report())) {}

    // The folder made; empty when the child failed.
    const QString& folder() const { return m_folder; }

    // Kills the child and collects it: its claim is let go of by then.
    void kill() { m_child.kill(); }

private:
    QByteArray m_pattern;  // the child's copy is made into the folder's name
    ForkedChild m_child;
    QString m_folder;
};

}  // namespace rendivo::test

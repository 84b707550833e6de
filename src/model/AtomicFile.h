#pragma once

#include <QByteArray>
#include <QString>

namespace rendivo {

// Writes `data` to `path` atomically: a temporary file in the same folder is
// written, flushed and renamed over the target, so a reader sees the old or
// the new content, never a mix. Throws FileError; the old file is untouched
// on failure.
void writeFileAtomically(const QString& path, const QByteArray& data);

// Reads at most `limit + 1` bytes of a regular file. Returns the content,
// or std::nullopt when the file is missing, unreadable, not a regular file
// (a FIFO, a device, a folder) or larger than `limit` bytes. A huge file
// is never read whole.
struct BoundedRead {
    enum class Status { ok, missing, unreadable, tooLarge };
    Status status = Status::missing;
    QByteArray data;
    qint64 size = -1;  // the file's size when known (also for a file refused as too large)
};
BoundedRead readFileBounded(const QString& path, qint64 limit);

}  // namespace rendivo

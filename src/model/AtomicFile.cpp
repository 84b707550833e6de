#include "model/AtomicFile.h"

#include "model/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace rendivo {

void writeFileAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(0, QStringLiteral("Could not open %1 for writing: %2").arg(path, file.errorString()));
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(0, QStringLiteral("Could not write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw FileError(0, QStringLiteral("Could not save %1: %2").arg(path, file.errorString()));
}

BoundedRead readFileBounded(const QString& path, qint64 limit) {
    BoundedRead result;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return result;  // missing
    if (!info.isFile()) {
        result.status = BoundedRead::Status::unreadable;
        return result;
    }
    result.size = info.size();
    if (info.size() > limit) {
        result.status = BoundedRead::Status::tooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = BoundedRead::Status::unreadable;
        return result;
    }
    // Ask for what the file holds plus one byte, not for the limit: a read
    // reserves the memory it asks for, and most files are far below their
    // limit. The size can change between the check and the read, so a file
    // that turns out longer is read on in steps, never past limit + 1 bytes.
    // The buffer is made at its exact size: a read into a growing array
    // reserves the next power of two, up to twice the file.
    const qint64 request = std::min(limit, std::max<qint64>(result.size, 0)) + 1;
    QByteArray data(qsizetype(request), Qt::Uninitialized);
    const qint64 got = file.read(data.data(), request);
    data.truncate(qsizetype(std::max<qint64>(got, 0)));
    while (got == request && data.size() <= limit) {
        const QByteArray chunk = file.read(std::min<qint64>(limit + 1 - data.size(), qint64(1) << 20));
        if (chunk.isEmpty())
            break;
        data.append(chunk);
    }
    if (data.size() > limit) {
        result.status = BoundedRead::Status::tooLarge;
        result.size = std::max(result.size, qint64(data.size()));
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.status = BoundedRead::Status::unreadable;
        return result;
    }
    result.status = BoundedRead::Status::ok;
    result.data = std::move(data);
    return result;
}

}  // namespace rendivo

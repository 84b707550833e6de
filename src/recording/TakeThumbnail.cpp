/*
 * Makes a JPEG still from one frame of a take's screen file. generateBlocking checks the screen
 * name and reads one frame bounded to kMaxSide on each side. It converts a BGRA frame to an image
 * and writes it through QSaveFile. generate runs the same work on a pool thread and awaits it. Any
 * exception inside the work is logged and becomes nullopt, so callers see only the file name or
 * nothing.
 */
#include "recording/TakeThumbnail.h"

#include "model/Error.h"
#include "model/LogCategories.h"
#include "model/MediaName.h"
#include "platform/PoolTask.h"
#include "platform/VideoFrameReader.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

namespace rendivo {

namespace {

// The picture of a BGRA frame; a frame in another format gives a null image.
QImage imageOf(const VideoFrame& frame) {
    if (frame.format != PixelFormat::BGRA || !frame.isValid())
        return {};
    // BGRA in memory is Qt's 0xAARRGGBB on little-endian machines; the copy
    // detaches the image from the frame's memory.
    return QImage(frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride, QImage::Format_RGB32)
        .copy();
}

}  // namespace

// Half the duration, capped at one second and floored at zero: 4 s gives 1 s, 0.6 s gives 0.3 s,
// and −2 s gives 0 s.
double TakeThumbnail::frameTime(double durationSeconds) { return std::max(std::min(durationSeconds * 0.5, 1.0), 0.0); }

std::optional<QString> TakeThumbnail::generateBlocking(const VideoFrameReader& reader, const QString& folder,
                                                       const QString& screenName, double timeSeconds) {
    // A name that fails the check is replaced by kUnsafeMediaName, so the path is never built from
    // it.
    const QString name = isSafeMediaName(screenName) ? screenName : kUnsafeMediaName;
    const QDir directory(folder);
    try {
        const QString path = directory.filePath(name);
        // Checked first so a missing file is logged with this message through the catch below.
        if (!QFileInfo::exists(path))
            throw FileError(ENOENT, QStringLiteral("The file \"%1\" does not exist.").arg(name));
        const VideoFrame frame =
            reader.readFrame(path, std::max(timeSeconds, 0.0), QSize(kMaxSide, kMaxSide));
        const QImage image = imageOf(frame);
        // A non-BGRA or invalid frame ends here without a log entry.
        if (image.isNull())
            return std::nullopt;  // no picture to encode: nothing to report
        // QSaveFile replaces the old thumbnail only on commit, so a failed write leaves the
        // earlier one in place.
        QSaveFile file(directory.filePath(kFileName));
        if (!file.open(QIODevice::WriteOnly))
            throw FileError(0, file.errorString());
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(kJpegQuality);
        if (!writer.write(image))
            throw FileError(0, writer.errorString());
        if (!file.commit())
            throw FileError(0, file.errorString());
        return kFileName;
    } catch (const std::exception& e) {
        // Logs FileErrors thrown above and anything the reader or writer throws as a
        // std::exception.
        qCCritical(log::projects, "Thumbnail generation failed: %s", qPrintable(errorInfo(e).description));
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> TakeThumbnail::generate(const std::shared_ptr<const VideoFrameReader>& reader,
                                                            const QString& folder, const QString& screenName,
                                                            double timeSeconds) {
    // The lambda holds its own copies of the reader pointer, the folder, the name and the time, so
    // the job does not depend on the caller's references.
    auto job = [reader, folder, screenName, timeSeconds] {
        return generateBlocking(*reader, folder, screenName, timeSeconds);
    };
    auto running = runOnPool("take thumbnail", job);
    co_return co_await running;
}

}  // namespace rendivo

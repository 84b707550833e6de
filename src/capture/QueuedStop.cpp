/*
 * Deletes the file at path when the writer is null or its finish fails.
 */
#include "capture/QueuedStop.h"

#include "capture/SampleWriter.h"

#include <QFile>


namespace rendivo {

bool finishTrackFile(SampleWriter* writer, const QString& path) {
    const bool written = writer && writer->finish();
    if (!written)
        QFile::remove(path);
    return written;
}

}  // namespace rendivo

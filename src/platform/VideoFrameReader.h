#pragma once

#include "platform/MediaSample.h"

#include <QSize>
#include <QString>

namespace rendivo {

// Reads one picture of a movie for a still (the take's thumbnail): any frame
// near the time will do, so no exact search is made.
class VideoFrameReader {
public:
    virtual ~VideoFrameReader() = default;

    // A BGRA picture of the first video track of `path`: the first frame
    // decoded from the key frame at or before `timeSeconds`, scaled down to
    // fit within `maxSize` keeping its aspect (never enlarged). Throws an
    // Error when the file does not open, has no video track or no frame
    // decodes.
    virtual VideoFrame readFrame(const QString& path, double timeSeconds, QSize maxSize) const = 0;
};

// The size a `size` picture takes when fitted within `bounds` keeping its
// aspect: scaled down only, each side rounded and at least 1. An empty
// `bounds` leaves the size as it is.
QSize fittedWithin(QSize size, QSize bounds);

}  // namespace rendivo

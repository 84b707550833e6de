#pragma once

#include "platform/VideoFrameReader.h"

namespace rendivo {

// Opens the movie, seeks to the key frame at or before the time and takes
// the first frame decoded there (a track decoder in tolerant mode with an
// unbounded tolerance). Stateless; safe to call from several threads.
class FfmpegVideoFrameReader final : public VideoFrameReader {
public:
    VideoFrame readFrame(const QString& path, double timeSeconds, QSize maxSize) const override;
};

}  // namespace rendivo

/*
 * Reads one picture per call through a newly built track decoder, and fits picture sizes within
 * bounds without ever enlarging them.
 */
#include "platform/FfmpegVideoFrameReader.h"

#include "platform/FfmpegVideoTrackDecoder.h"

#include <cmath>
#include <limits>

namespace rendivo {

VideoFrame FfmpegVideoFrameReader::readFrame(const QString& path, double timeSeconds, QSize maxSize) const {
    FfmpegVideoTrackDecoder decoder(path, FfmpegVideoTrackDecoder::Options{maxSize});
    // A NaN or infinite time reads from 0, and a negative time is clamped to 0.
    const double time = std::isfinite(timeSeconds) ? std::max(timeSeconds, 0.0) : 0.0;
    return decoder.frameNear(MediaTime::fromSeconds(time), std::numeric_limits<double>::infinity());
}

QSize fittedWithin(QSize size, QSize bounds) {
    if (bounds.isEmpty() || size.isEmpty())
        return size;
    // For example, 1920x1080 within 960x960 gives scale min(1, 0.5, 0.89) = 0.5, which yields
    // 960x540.
    const double scale = std::min({1.0, double(bounds.width()) / size.width(), double(bounds.height()) / size.height()});
    return QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
}

}  // namespace rendivo

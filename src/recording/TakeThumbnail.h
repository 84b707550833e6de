#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace rendivo {

class VideoFrameReader;

// The still of a finished take: a frame of its first screen file, fitted
// within 640 × 640, as "thumbnail.jpg" (JPEG quality 80) in the project
// folder, replacing an earlier one.
class TakeThumbnail {
public:
    static constexpr int kMaxSide = 640;
    static constexpr int kJpegQuality = 80;
    static inline const QString kFileName = QStringLiteral("thumbnail.jpg");

    // The frame's time for a take of `durationSeconds`: half of it, at most
    // one second in, never before the start.
    static double frameTime(double durationSeconds);

    // Reads the frame on a pool thread and writes the JPEG there; answers
    // "thumbnail.jpg", or none after logging why. A screen name that is not
    // a safe media name is never opened. Never throws. The reader must stay
    // alive until the answer.
    static QCoro::Task<std::optional<QString>> generate(const std::shared_ptr<const VideoFrameReader>& reader,
                                                        const QString& folder, const QString& screenName,
                                                        double timeSeconds);
    // The same work, on the calling thread.
    static std::optional<QString> generateBlocking(const VideoFrameReader& reader, const QString& folder,
                                                   const QString& screenName, double timeSeconds);
};

}  // namespace rendivo

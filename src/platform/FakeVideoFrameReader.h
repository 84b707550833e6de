#pragma once

#include "platform/VideoFrameReader.h"

#include "model/Error.h"

#include <mutex>
#include <optional>
#include <vector>

namespace rendivo {

// Answers every read with a plain grey picture of `sourceSize` fitted within
// the asked size, or throws the error it was given; records each request.
class FakeVideoFrameReader final : public VideoFrameReader {
public:
    struct Request {
        QString path;
        double timeSeconds = 0;
        QSize maxSize;
    };

    explicit FakeVideoFrameReader(QSize sourceSize = QSize(1280, 720)) : m_sourceSize(sourceSize) {}

    void setFailure(std::optional<Error> error);
    std::vector<Request> requests() const;

    VideoFrame readFrame(const QString& path, double timeSeconds, QSize maxSize) const override;

private:
    QSize m_sourceSize;
    mutable std::mutex m_mutex;
    std::optional<Error> m_failure;
    mutable std::vector<Request> m_requests;
};

}  // namespace rendivo

/*
 * Returns an opaque mid-grey BGRA frame fitted within the asked size, unless a failure is set, in
 * which case it throws. Every request is recorded under the mutex whether it succeeds or fails.
 */
#include "platform/FakeVideoFrameReader.h"

#include <algorithm>

namespace rendivo {

void FakeVideoFrameReader::setFailure(std::optional<Error> error) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(error);
}

std::vector<FakeVideoFrameReader::Request> FakeVideoFrameReader::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

VideoFrame FakeVideoFrameReader::readFrame(const QString& path, double timeSeconds, QSize maxSize) const {
    {
        std::lock_guard lock(m_mutex);
        // The request is recorded before the failure check, so failed reads also appear in
        // requests().
        m_requests.push_back(Request{path, timeSeconds, maxSize});
        if (m_failure)
            throw *m_failure;
    }
    const QSize size = fittedWithin(m_sourceSize, maxSize);
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, size.width(), size.height(),
                                            MediaTime::fromSeconds(std::max(timeSeconds, 0.0)).nanoseconds());
    for (int y = 0; y < size.height(); ++y) {
        std::uint8_t* row = frame.planes[0].data + static_cast<std::ptrdiff_t>(y) * frame.planes[0].stride;
        for (int x = 0; x < size.width(); ++x) {
            // B, G and R are all 128 and alpha is 255.
            row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = 128;
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

}  // namespace rendivo

/*
 * Generates a moving BGRA test pattern at the requested size and hands frames to the handlers
 * given to start(), timed from the host clock at start(). Real-time pacing delivers each frame on
 * a thread of its own at start + index / frameRate; manual pacing has the caller emit frames,
 * timed like the thread or with a time it gives. Delivery and disconnect hold m_deliveryMutex
 * while a handler runs, so stop() waits for a running handler before clearing the handlers.
 */
#include "platform/FakeCameraSource.h"

#include <cerrno>
#include <chrono>

namespace rendivo {

FakeCameraSource::FakeCameraSource() : FakeCameraSource(Options{}) {}

FakeCameraSource::FakeCameraSource(Options options)
    : m_options(std::move(options)), m_size(m_options.width, m_options.height) {}

FakeCameraSource::~FakeCameraSource() { stop(); }

void FakeCameraSource::setRequestedSize(QSize size) {
    // An invalid or empty size is ignored, keeping the previous one.
    if (size.isValid() && !size.isEmpty())
        m_size = size;
}

bool FakeCameraSource::configure() {
    if (m_options.configureError)
        throw *m_options.configureError;
    return m_options.deviceAvailable;
}

QString FakeCameraSource::deviceName() const { return m_options.name; }
QString FakeCameraSource::deviceID() const { return m_options.id; }
QSize FakeCameraSource::dimensions() const { return m_size; }

void FakeCameraSource::start(CameraSourceHandlers handlers) {
    if (m_options.startError)
        throw *m_options.startError;
    {
        std::lock_guard delivery(m_deliveryMutex);
        // Replaced even while already running, so a repeated start() only swaps the handlers.
        m_handlers = std::move(handlers);
    }
    std::lock_guard lock(m_mutex);
    if (m_running)
        return;
    m_running = true;
    m_stopRequested = false;
    m_startNs = hostTimeNowNs();
    m_nextIndex = 0;
    if (m_options.pacing == Pacing::RealTime)
        m_thread = std::thread([this] { run(); });
}

void FakeCameraSource::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
        m_running = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard delivery(m_deliveryMutex);
    // Taken after the join, so it waits for a handler still running on another thread through
    // emitFrames or disconnect.
    m_handlers = {};
}

VideoFrame FakeCameraSource::pattern(int width, int height, std::int64_t index, HostTimeNs presentationTimeNs) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::BGRA, width, height, presentationTimeNs);
    const VideoPlane& plane = frame.planes[0];
    for (int y = 0; y < height; ++y) {
        // Rows are addressed by the plane's stride, which may exceed 4 × width.
        std::uint8_t* row = plane.data + static_cast<std::size_t>(y) * plane.stride;
        for (int x = 0; x < width; ++x) {
            // Blue shifts 4 steps per frame and green 2, wrapping at 256 through the cast, so
            // successive frames differ; red is a fixed diagonal gradient and alpha is opaque.
            // Example: x 10 at index 3 gives blue 22.
            row[4 * x + 0] = static_cast<std::uint8_t>(x + index * 4);
            row[4 * x + 1] = static_cast<std::uint8_t>(y + index * 2);
            row[4 * x + 2] = static_cast<std::uint8_t>((x + y) / 2);
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

void FakeCameraSource::deliver(VideoFrame frame) {
    std::lock_guard delivery(m_deliveryMutex);
    {
        std::lock_guard lock(m_mutex);
        // A frame arriving after stop() has cleared m_running is dropped, so no handler is called
        // once stop() has returned.
        if (!m_running)
            return;
    }
    if (m_handlers.onFrame)
        m_handlers.onFrame(std::move(frame));
}

void FakeCameraSource::emitFrames(int count) {
    for (int i = 0; i < count; ++i) {
        std::int64_t index = 0;
        HostTimeNs time = 0;
        {
            std::lock_guard lock(m_mutex);
            if (!m_running)
                return;
            index = m_nextIndex++;
            // Example: at 30 fps, index 3 is stamped start + 3 × 1e9 / 30, that is start + 100 ms.
            time = m_startNs + index * kNanosecondsPerSecond / m_options.frameRate;
        }
        deliver(pattern(m_size.width(), m_size.height(), index, time));
    }
}

void FakeCameraSource::emitFrame(HostTimeNs presentationTimeNs) {
    std::int64_t index = 0;
    {
        std::lock_guard lock(m_mutex);
        // The index advances even while stopped; deliver() then drops the frame.
        index = m_nextIndex++;
    }
    deliver(pattern(m_size.width(), m_size.height(), index, presentationTimeNs));
}

void FakeCameraSource::disconnect(const QString& reason) {
    std::lock_guard delivery(m_deliveryMutex);
    {
        std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
    }
    if (m_handlers.onLost)
        m_handlers.onLost(ErrorInfo{QStringLiteral("Camera"), ENODEV, reason});
}

bool FakeCameraSource::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

HostTimeNs FakeCameraSource::startHostTimeNs() const {
    std::lock_guard lock(m_mutex);
    return m_startNs;
}

void FakeCameraSource::run() {
    for (;;) {
        std::int64_t index = 0;
        HostTimeNs time = 0;
        {
            std::unique_lock lock(m_mutex);
            index = m_nextIndex;
            // A frame is due at its own timestamp, so frame 0 goes out as soon as the thread runs.
            time = m_startNs + index * kNanosecondsPerSecond / m_options.frameRate;
            while (!m_stopRequested) {
                const HostTimeNs now = hostTimeNowNs();
                if (now >= time)
                    break;
                // Rechecks the clock and the stop flag after each wake; stop() notifies m_wake to
                // end the wait at once.
                m_wake.wait_for(lock, std::chrono::nanoseconds(time - now));
            }
            if (m_stopRequested)
                return;
            ++m_nextIndex;
        }
        deliver(pattern(m_size.width(), m_size.height(), index, time));
    }
}

}  // namespace rendivo

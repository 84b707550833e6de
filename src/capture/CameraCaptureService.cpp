#include "capture/CameraCaptureService.h"
#include "platform/PoolTask.h"
#include "capture/QueuedStop.h"

#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace rendivo {

namespace {

// A frame waiting for the queue is as far behind as the camera may run:
// newer frames are dropped until it has been handled.
constexpr int kMaxPendingFrames = 1;
constexpr int kCameraFrameRate = 30;

}  // namespace

CameraCaptureService::CameraCaptureService(std::shared_ptr<CameraSource> camera, QString outputPath,
                                           RecordingClock& clock, MovieWriterFactory writerFactory)
    : m_camera(std::move(camera)),
      m_outputPath(std::move(outputPath)),
      m_clock(clock),
      m_writerFactory(std::move(writerFactory)),
      m_queue(QString::fromLatin1(kQueueLabel)) {}

CameraCaptureService::~CameraCaptureService() {
    // A start still waiting on the queue must not open the camera with
    // handlers that point at this object: it is refused, or it runs first
    // and the camera is stopped after it. No camera thread posts once the
    // camera has stopped.
    {
        std::lock_guard lock(m_stateLock);
        m_stopped = true;
    }
    if (m_queue.isCurrent())
        m_camera->stop();
    else
        m_queue.sync([this] { m_camera->stop(); });
}

void CameraCaptureService::setOnDeviceLost(std::function<void(const QString&)> callback) {
    m_onDeviceLost.set(std::move(callback));
}

void CameraCaptureService::setOnWriteFailure(std::function<void()> callback) {
    m_onWriteFailure.set(std::move(callback));
}

std::int64_t CameraCaptureService::bitrateFor(int width, int height) {
    return std::max<std::int64_t>(4LL * width * height, 3'000'000);
}

void CameraCaptureService::configure() {
    if (!m_camera->configure())
        throw RendivoError::captureSourceUnavailable(QStringLiteral("Camera"));
    QString name = m_camera->deviceName();
    QSize size = m_camera->dimensions();
    {
        std::lock_guard lock(m_stateLock);
        m_deviceName = name;
        if (size.width() > 0 && size.height() > 0)
            m_dimensions = size;
        size = m_dimensions;
    }
    qCInfo(log::camera, "Camera configured: %s %dx%d", qUtf8Printable(name), size.width(), size.height());
}

void CameraCaptureService::start() {
    CameraSourceHandlers handlers;
    handlers.onFrame = [this](VideoFrame frame) {
        if (m_pendingFrames.fetch_add(1) >= kMaxPendingFrames) {
            m_pendingFrames.fetch_sub(1);
            return;
        }
        m_queue.async([this, frame = std::move(frame)]() mutable { handleFrame(std::move(frame)); });
    };
    handlers.onLost = [this](const ErrorInfo& error) {
        m_queue.async([this, reason = error.description] { reportLost(reason); });
    };
    m_queue.async([this, handlers = std::move(handlers)]() mutable {
        {
            std::lock_guard lock(m_stateLock);
            if (m_stopped)
                return;
        }
        try {
            m_camera->start(std::move(handlers));
        } catch (const std::exception& e) {
            reportLost(errorInfo(e).description);
            return;
        }
        qCInfo(log::camera, "Camera session running");
    });
}

void CameraCaptureService::handleFrame(VideoFrame frame) {
    m_pendingFrames.fetch_sub(1);
    AnalysisTap tap;
    PreviewOutput preview;
    {
        std::lock_guard lock(m_stateLock);
        tap = m_analysisTap;
        preview = m_previewOutput;
    }
    if (preview && frame.isValid())
        preview(frame);
    if (tap && frame.isValid())
        tap(frame, double(frame.presentationTimeNs) / double(kNanosecondsPerSecond));

    {
        std::lock_guard lock(m_stateLock);
        if (!m_enabled)
            return;
    }
    if (m_writerFailed)
        return;
    const auto mediaTime = m_clock.lock().mediaTime(frame.presentationTimeNs);
    if (!mediaTime)
        return;

    if (!m_writer) {
        if (!frame.isValid())
            return;
        const int w = frame.width;
        const int h = frame.height;
        {
            std::lock_guard lock(m_stateLock);
            m_dimensions = QSize(w, h);
        }
        const auto kind = SampleWriter::Kind::video(w, h, kCameraFrameRate, VideoCodec::H264, bitrateFor(w, h));
        const QString label = QStringLiteral("camera");
        try {
            m_writer = m_writerFactory ? std::make_unique<SampleWriter>(m_outputPath, kind, label, 2.0, m_writerFactory)
                                       : std::make_unique<SampleWriter>(m_outputPath, kind, label, 2.0);
        } catch (const std::exception& e) {
            m_writerFailed = true;
            qCCritical(log::camera, "Camera writer could not be created: %s", e.what());
            // The webcam track stays empty for the rest of the take: the
            // coordinator must hear of it, as of any other write failure.
            m_onWriteFailure();
            return;
        }
        m_writer->setOnFailure([forward = m_onWriteFailure.forwarder()](std::optional<ErrorInfo>) { forward(); });
    }
    m_writer->append(MediaSample(std::move(frame)), *mediaTime);
}

void CameraCaptureService::reportLost(const QString& reason) {
    {
        std::lock_guard lock(m_stateLock);
        if (m_deviceLostReported || m_stopped)
            return;
        m_deviceLostReported = true;
    }
    qCCritical(log::camera, "Camera lost: %s", qUtf8Printable(reason));
    m_onDeviceLost(reason);
}

// The coroutine form waits on a pool thread, so that the GUI thread keeps
// running while the capture queue works.
QCoro::Task<bool> CameraCaptureService::stop() {
    auto stopping = runOnPool([this] { return stopBlocking(); });
    co_return co_await stopping;
}

bool CameraCaptureService::stopBlocking() { return stopOnQueue().result(); }

QFuture<bool> CameraCaptureService::stopOnQueue() {
    {
        std::lock_guard lock(m_stateLock);
        m_stopped = true;
    }
    return stopThenFinishOnQueue(m_queue, [this] { m_camera->stop(); }, [this] {
        const bool written = finishOnQueue();
        qCInfo(log::camera, "Camera stopped, written=%s", written ? "true" : "false");
        return written;
    });
}

bool CameraCaptureService::finishOnQueue() { return finishTrackFile(m_writer.get(), m_outputPath); }

void CameraCaptureService::cancel() {
    {
        std::lock_guard lock(m_stateLock);
        m_stopped = true;
    }
    m_queue.async([this] {
        m_camera->stop();
        if (m_writer)
            m_writer->cancel();
    });
}

void CameraCaptureService::setEnabled(bool enabled) {
    std::lock_guard lock(m_stateLock);
    m_enabled = enabled;
}

bool CameraCaptureService::isEnabled() const {
    std::lock_guard lock(m_stateLock);
    return m_enabled;
}

void CameraCaptureService::setAnalysisTap(AnalysisTap tap) {
    std::lock_guard lock(m_stateLock);
    m_analysisTap = std::move(tap);
}

void CameraCaptureService::setPreviewOutput(PreviewOutput output) {
    std::lock_guard lock(m_stateLock);
    m_previewOutput = std::move(output);
}

QString CameraCaptureService::deviceName() const {
    std::lock_guard lock(m_stateLock);
    return m_deviceName;
}

QSize CameraCaptureService::dimensions() const {
    std::lock_guard lock(m_stateLock);
    return m_dimensions;
}

}  // namespace rendivo

#include "capture/CameraCaptureService.h"

#include "capture/QueuedStop.h"
#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "capture/SharedCallback.h"
#include "capture/StateQueue.h"
#include "platform/SerialQueue.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace rendivo {

namespace {

// A frame waiting for the queue is as far behind as the camera may run:
// newer frames are dropped until it has been handled.
constexpr int kMaxPendingFrames = 1;
constexpr int kCameraFrameRate = 30;

}  // namespace

// The service's state, released by the last state-queue job that holds it
// (on a pool thread). The camera's handlers use it without owning it: the
// camera is stopped before the state can go.
struct CameraCaptureService::Core {
    Core(std::shared_ptr<CameraSource> c, QString path, RecordingClock& rc, MovieWriterFactory f)
        : camera(std::move(c)),
          outputPath(std::move(path)),
          clock(rc),
          writerFactory(std::move(f)),
          stateQueue(QStringLiteral("com.rendivo.capture.camera.state")),
          queue(QString::fromLatin1(kQueueLabel)) {}

    const std::shared_ptr<CameraSource> camera;
    const QString outputPath;
    RecordingClock& clock;
    const MovieWriterFactory writerFactory;
    StateQueue stateQueue;

    SharedCallback<const QString&> onDeviceLost;
    SharedCallback<> onWriteFailure;

    // Held while a frame uses what the owner lent (the clock, the tap); set
    // by the destructor.
    std::mutex gate;
    bool detached = false;
    // Cleared by cancel and the destructor: later frames are not written.
    std::atomic<bool> accepting{true};

    // Capture queue only.
    std::unique_ptr<SampleWriter> writer;
    bool writerFailed = false;

    mutable std::mutex stateLock;
    bool enabled = true;
    AnalysisTap analysisTap;
    PreviewOutput previewOutput;
    bool deviceLostReported = false;
    bool stopped = false;  // stop or cancel began: no start, no loss report
    QString deviceName = QStringLiteral("Camera");
    QSize dimensions{1280, 720};

    std::atomic<int> pendingFrames{0};

    // Last: destroyed first, so that queued frames still find every member.
    SerialQueue queue;

    void markStopped() {
        std::lock_guard lock(stateLock);
        stopped = true;
    }
    void configure();
    void start();
    bool stop();
    void cancel();
    void handleFrame(VideoFrame frame);
    void reportLost(const QString& reason);
};

void CameraCaptureService::Core::configure() {
    if (!camera->configure())
        throw RendivoError::captureSourceUnavailable(QStringLiteral("Camera"));
    QString name = camera->deviceName();
    QSize size = camera->dimensions();
    {
        std::lock_guard lock(stateLock);
        deviceName = name;
        if (size.width() > 0 && size.height() > 0)
            dimensions = size;
        size = dimensions;
    }
    qCInfo(log::camera, "Camera configured: %s %dx%d", qUtf8Printable(name), size.width(), size.height());
}

void CameraCaptureService::Core::start() {
    {
        std::lock_guard lock(stateLock);
        if (stopped)
            return;
    }
    CameraSourceHandlers handlers;
    handlers.onFrame = [this](VideoFrame frame) {
        if (pendingFrames.fetch_add(1) >= kMaxPendingFrames) {
            pendingFrames.fetch_sub(1);
            return;
        }
        queue.async([this, frame = std::move(frame)]() mutable { handleFrame(std::move(frame)); });
    };
    handlers.onLost = [this](const ErrorInfo& error) {
        queue.async([this, reason = error.description] { reportLost(reason); });
    };
    try {
        camera->start(std::move(handlers));
    } catch (const std::exception& e) {
        queue.async([this, reason = errorInfo(e).description] { reportLost(reason); });
        return;
    }
    qCInfo(log::camera, "Camera session running");
}

void CameraCaptureService::Core::handleFrame(VideoFrame frame) {
    pendingFrames.fetch_sub(1);
    std::optional<MediaTime> mediaTime;
    {
        std::lock_guard lock(gate);
        if (detached)
            return;
        AnalysisTap tap;
        PreviewOutput preview;
        bool recording = false;
        {
            std::lock_guard state(stateLock);
            tap = analysisTap;
            preview = previewOutput;
            recording = enabled;
        }
        if (preview && frame.isValid())
            preview(frame);
        if (tap && frame.isValid())
            tap(frame, double(frame.presentationTimeNs) / double(kNanosecondsPerSecond));
        if (!recording || writerFailed || !accepting)
            return;
        mediaTime = clock.lock().mediaTime(frame.presentationTimeNs);
    }
    if (!mediaTime)
        return;

    if (!writer) {
        if (!frame.isValid())
            return;
        const int w = frame.width;
        const int h = frame.height;
        {
            std::lock_guard lock(stateLock);
            dimensions = QSize(w, h);
        }
        const auto kind = SampleWriter::Kind::video(w, h, kCameraFrameRate, VideoCodec::H264, bitrateFor(w, h));
        const QString label = QStringLiteral("camera");
        try {
            writer = writerFactory ? std::make_unique<SampleWriter>(outputPath, kind, label, 2.0, writerFactory)
                                   : std::make_unique<SampleWriter>(outputPath, kind, label, 2.0);
        } catch (const std::exception& e) {
            writerFailed = true;
            qCCritical(log::camera, "Camera writer could not be created: %s", e.what());
            // The webcam track stays empty for the rest of the take: the
            // coordinator must hear of it, as of any other write failure.
            onWriteFailure();
            return;
        }
        writer->setOnFailure([forward = onWriteFailure.forwarder()](std::optional<ErrorInfo>) { forward(); });
    }
    writer->append(MediaSample(std::move(frame)), *mediaTime);
}

void CameraCaptureService::Core::reportLost(const QString& reason) {
    {
        std::lock_guard lock(stateLock);
        if (deviceLostReported || stopped || !accepting)
            return;
        deviceLostReported = true;
    }
    qCCritical(log::camera, "Camera lost: %s", qUtf8Printable(reason));
    onDeviceLost(reason);
}

bool CameraCaptureService::Core::stop() {
    markStopped();
    camera->stop();
    // Frames the camera queued before it stopped run first.
    bool written = false;
    queue.sync([&] { written = finishTrackFile(writer.get(), outputPath); });
    qCInfo(log::camera, "Camera stopped, written=%s", written ? "true" : "false");
    return written;
}

void CameraCaptureService::Core::cancel() {
    markStopped();
    camera->stop();
    queue.sync([this] {
        if (writer)
            writer->cancel();
    });
}

CameraCaptureService::CameraCaptureService(std::shared_ptr<CameraSource> camera, QString outputPath,
                                           RecordingClock& clock, MovieWriterFactory writerFactory)
    : m_core(std::make_shared<Core>(std::move(camera), std::move(outputPath), clock, std::move(writerFactory))) {}

CameraCaptureService::~CameraCaptureService() {
    m_core->accepting = false;
    m_core->markStopped();
    {
        std::lock_guard lock(m_core->gate);
        m_core->detached = true;
    }
    m_core->onDeviceLost.clear();
    m_core->onWriteFailure.clear();
    m_core->stateQueue.post([core = m_core] { core->cancel(); });
}

void CameraCaptureService::setOnDeviceLost(std::function<void(const QString&)> callback) {
    m_core->onDeviceLost.set(std::move(callback));
}

void CameraCaptureService::setOnWriteFailure(std::function<void()> callback) {
    m_core->onWriteFailure.set(std::move(callback));
}

std::int64_t CameraCaptureService::bitrateFor(int width, int height) {
    return std::max<std::int64_t>(4LL * width * height, 3'000'000);
}

QCoro::Task<> CameraCaptureService::configureAsync() {
    QFuture<void> configuring = m_core->stateQueue.submit([core = m_core] { core->configure(); });
    co_await configuring;
}

void CameraCaptureService::configure() {
    m_core->stateQueue.submit([core = m_core] { core->configure(); }).waitForFinished();
}

void CameraCaptureService::start() {
    m_core->stateQueue.post([core = m_core] { core->start(); });
}

QCoro::Task<bool> CameraCaptureService::stop() {
    m_core->markStopped();
    QFuture<bool> stopping = m_core->stateQueue.submit([core = m_core] { return core->stop(); });
    co_return co_await stopping;
}

bool CameraCaptureService::stopBlocking() {
    m_core->markStopped();
    return m_core->stateQueue.submit([core = m_core] { return core->stop(); }).result();
}

void CameraCaptureService::cancel() {
    m_core->accepting = false;
    m_core->markStopped();
    m_core->stateQueue.post([core = m_core] { core->cancel(); });
}

void CameraCaptureService::setEnabled(bool enabled) {
    std::lock_guard lock(m_core->stateLock);
    m_core->enabled = enabled;
}

bool CameraCaptureService::isEnabled() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->enabled;
}

void CameraCaptureService::setAnalysisTap(AnalysisTap tap) {
    std::lock_guard lock(m_core->stateLock);
    m_core->analysisTap = std::move(tap);
}

void CameraCaptureService::setPreviewOutput(PreviewOutput output) {
    std::lock_guard lock(m_core->stateLock);
    m_core->previewOutput = std::move(output);
}

QString CameraCaptureService::deviceName() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->deviceName;
}

QSize CameraCaptureService::dimensions() const {
    std::lock_guard lock(m_core->stateLock);
    return m_core->dimensions;
}

}  // namespace rendivo

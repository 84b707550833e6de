/*
 * Records a camera into a video track while feeding live frames to an optional preview and
 * analysis tap. Each frame reaches handleFrame, which serves the preview and tap but writes only
 * while the service is enabled, accepting and able to write. The writer is made from the first
 * written frame's size. Settings from other threads pass through stateLock and are copied once per
 * frame, while the gate and its detached flag decide whether a frame is handled at all.
 */
#include "capture/CameraCaptureService.h"

#include "capture/CaptureServiceCore.h"
#include "capture/RecordingClock.h"
#include "capture/SampleWriter.h"
#include "platform/SerialQueue.h"

#include "model/LogCategories.h"
#include "model/RendivoError.h"

#include <algorithm>
#include <mutex>

namespace rendivo {

namespace {

// A frame waiting for the queue is as far behind as the camera may run:
// newer frames are dropped until it has been handled.
constexpr int kMaxPendingFrames = 1;

}  // namespace

// The camera's own part of the service's state (see CaptureServiceCore).
struct CameraCaptureService::Core : CaptureServiceCore {
    using CaptureServiceCore::CaptureServiceCore;

    std::shared_ptr<CameraSource> camera;  // set before the state is shared

    // Capture queue only.
    std::shared_ptr<SampleWriter> writer;
    // Once set, no later frame of the take reaches a writer: handleFrame returns before asking the
    // clock for a time.
    bool writerFailed = false;

    // Under stateLock.
    bool enabled = true;
    AnalysisTap analysisTap;
    PreviewOutput previewOutput;
    QString deviceName = QStringLiteral("Camera");
    // Kept until configure reads a positive size from the device or the first written frame sets
    // its own.
    QSize dimensions{1280, 720};

    // Last: destroyed first, so that queued frames still find every member.
    SerialQueue queue{QString::fromLatin1(kQueueLabel)};

    void configure() override;
    void start() override;
    void stopDevice() override { camera->stop(); }
    std::shared_ptr<SampleWriter> trackWriter() override { return writer; }
    SerialQueue& captureQueue() override { return queue; }
    void handleFrame(VideoFrame frame);
};

void CameraCaptureService::Core::configure() {
    if (!camera->configure())
        throw RendivoError::captureSourceUnavailable(QStringLiteral("Camera"));
    QString name = camera->deviceName();
    QSize size = camera->dimensions();
    {
        std::lock_guard lock(stateLock);
        deviceName = name;
        // A device reporting a non-positive side leaves the earlier size in place, and the log
        // below shows that kept size, read back under the lock.
        if (size.width() > 0 && size.height() > 0)
            dimensions = size;
        size = dimensions;
    }
    qCInfo(log::camera, "Camera configured: %s %dx%d", qUtf8Printable(name), size.width(), size.height());
}

void CameraCaptureService::Core::start() {
    startDevice<CameraSource, CameraSourceHandlers, VideoFrame>(
        *camera, &CameraSourceHandlers::onFrame, kMaxPendingFrames, false,
        [this](VideoFrame frame) { handleFrame(std::move(frame)); });
}

void CameraCaptureService::Core::handleFrame(VideoFrame frame) {
    sampleTaken();
    std::optional<MediaTime> mediaTime;
    {
        std::lock_guard lock(gate);
        if (detached)
            return;
        AnalysisTap tap;
        PreviewOutput preview;
        bool recording = false;
        {
            // Copies taken under the lock let the callbacks run without holding it, so a setter on
            // another thread never waits for a preview or tap call.
            std::lock_guard state(stateLock);
            tap = analysisTap;
            preview = previewOutput;
            recording = enabled;
        }
        if (preview && frame.isValid())
            preview(frame);
        // The tap gets the presentation time in seconds: 1,500,000,000 ns becomes 1.5.
        if (tap && frame.isValid())
            tap(frame, double(frame.presentationTimeNs) / double(kNanosecondsPerSecond));
        if (!recording || writerFailed || !accepting)
            return;
        mediaTime = clock.lock().mediaTime(frame.presentationTimeNs);
    }
    // A frame the clock gives no media time for is dropped before any writer is made.
    if (!mediaTime)
        return;

    // The first frame with a media time fixes the track's size; dimensions then reports that size
    // rather than the configured one.
    if (!writer) {
        if (!frame.isValid())
            return;
        const int w = frame.width;
        const int h = frame.height;
        {
            std::lock_guard lock(stateLock);
            dimensions = QSize(w, h);
        }
        try {
            writer = makeWriter(SampleWriter::Kind::video(w, h, CameraCaptureService::kFrameRate, VideoCodec::H264, bitrateFor(w, h)),
                                QStringLiteral("camera"));
        } catch (const std::exception& e) {
            writerFailed = true;
            qCCritical(log::camera, "Camera writer could not be created: %s", e.what());
            // The webcam track stays empty for the rest of the take: the
            // coordinator must hear of it, as of any other write failure.
            onWriteFailure();
            return;
        }
    }
    writer->append(MediaSample(std::move(frame)), *mediaTime);
}

CameraCaptureService::CameraCaptureService(std::shared_ptr<CameraSource> camera, QString outputPath,
                                           RecordingClock& clock, MovieWriterFactory writerFactory)
    : CameraCaptureService(std::make_shared<Core>(CaptureServiceCore::Track{kQueueLabel, log::camera, "Camera"},
                                                std::move(outputPath), clock, std::move(writerFactory))) {
    // Set after delegation, once the core exists; the private constructor hands the same core to
    // the base class and to m_core.
    m_core->camera = std::move(camera);
}

CameraCaptureService::CameraCaptureService(std::shared_ptr<Core> core)
    : DeviceCaptureService(core), m_core(std::move(core)) {}

std::int64_t CameraCaptureService::bitrateFor(int width, int height) {
    // Four per pixel, never below 3,000,000: 1280×720 gives 3,686,400, while 640×480's 1,228,800
    // is raised to the floor.
    return std::max<std::int64_t>(4LL * width * height, 3'000'000);
}

void CameraCaptureService::setEnabled(bool enabled) {
    // handleFrame reads this once per frame, so a change applies from the next frame; disabling
    // stops writing but not the preview or tap.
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

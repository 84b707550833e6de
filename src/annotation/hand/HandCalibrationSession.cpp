/*
 * Owns the calibration camera, the hand tracker and the preview feed. All camera work runs in
 * closures on a serial queue that share a Camera record. start starts the tracker, builds a frame
 * handler that sends each frame to the tracker (with its time in seconds) and to the feed, and
 * then queues the camera's opening. stop and the destructor stop the tracker first and then the
 * camera on the queue. The destructor waits synchronously on the queue, so no frame handler can
 * reach the tracker or the feed after they are destroyed.
 */
#include "annotation/hand/HandCalibrationSession.h"

#include "annotation/hand/HandTrackingService.h"
#include "model/RendivoError.h"
#include "platform/QueuedFuture.h"
#include "platform/SerialQueue.h"
#include "recording/CameraPreviewFeed.h"

#include <QCoro/QCoroFuture>

namespace rendivo {

// Each queued closure holds its own shared reference, so the record stays alive while a job is
// pending.
struct HandCalibrationSession::Camera {
    Services services;
    std::shared_ptr<CameraSource> source;  // the running camera; queue only
};

namespace {

// A missing lookup or factory, or one that finds nothing, throws with the fallback name. running
// is set only after start succeeds, so a failed open leaves it null.
void openCamera(HandCalibrationSession::Services& services, std::shared_ptr<CameraSource>& running,
                const std::optional<QString>& deviceID, CameraSourceHandlers handlers) {
    const std::optional<CaptureDevice> device = services.lookup ? services.lookup(deviceID) : std::nullopt;
    if (!device)
        throw RendivoError::captureSourceUnavailable(HandCalibrationSession::fallbackCameraName());
    std::shared_ptr<CameraSource> camera = services.makeCamera ? services.makeCamera(device->uniqueID) : nullptr;
    if (!camera)
        throw RendivoError::captureSourceUnavailable(HandCalibrationSession::fallbackCameraName());
    // Asks for 640×480.
    camera->setRequestedSize(
        QSize(HandCalibrationSession::kRequestedWidth, HandCalibrationSession::kRequestedHeight));
    // An error of opening passes through unchanged.
    if (!camera->configure())
        throw RendivoError::captureSourceUnavailable(HandCalibrationSession::fallbackCameraName());
    // When the stream fails to start, the camera is stopped and the error names it, falling back
    // to the device's localized name when the camera reports none.
    try {
        camera->start(std::move(handlers));
    } catch (...) {
        camera->stop();
        const QString name = camera->deviceName();
        throw RendivoError::captureSourceUnavailable(name.isEmpty() ? device->localizedName : name);
    }
    running = std::move(camera);
}

}  // namespace

HandCalibrationSession::HandCalibrationSession(Services services)
    : m_feed(std::make_unique<CameraPreviewFeed>()),
      m_tracker(std::make_unique<HandTrackingService>(services.detectors, kMaxFramesPerSecond)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.rendivo.hand.calibration"))),
      m_camera(std::make_shared<Camera>(Camera{std::move(services), nullptr})) {}

HandCalibrationSession::~HandCalibrationSession() {
    // The tracker is stopped before the camera so it takes no new work while the camera winds
    // down.
    m_tracker->stop();
    // No frame handler runs once the camera's stop has returned; the
    // tracker and the feed may then go.
    m_queue->sync([camera = m_camera] {
        if (camera->source)
            std::exchange(camera->source, nullptr)->stop();
    });
    // Released only after the synchronous stop, so no closure is left to run against a destroyed
    // session.
    m_queue.reset();
}

QCoro::Task<> HandCalibrationSession::start(std::optional<QString> deviceID) {
    // The tracker is started before the camera, so the first frames are tracked.
    m_tracker->start();
    CameraSourceHandlers handlers;
    // The tracker and the feed outlive every frame: the destructor stops
    // the camera before either goes.
    handlers.onFrame = [tracker = m_tracker.get(), output = m_feed->output()](VideoFrame frame) {
        // Presentation time goes from nanoseconds to seconds, the clock that the model's dwell and
        // gap checks use.
        tracker->submit(frame, static_cast<double>(frame.presentationTimeNs) / 1e9);
        output(frame);
    };
    QFuture<void> started =
        submitTo(*m_queue, [camera = m_camera, deviceID = std::move(deviceID), handlers = std::move(handlers)] {
            // A repeated start first stops any camera that is still running before it opens the
            // new one.
            if (camera->source)
                std::exchange(camera->source, nullptr)->stop();
            openCamera(camera->services, camera->source, deviceID, handlers);
        });
    co_await started;  // rethrows what opening threw
}

QCoro::Task<> HandCalibrationSession::stop() {
    m_tracker->stop();
    // Queued behind any pending start, so it stops the camera that start opened.
    QFuture<void> stopped = submitTo(*m_queue, [camera = m_camera] {
        if (camera->source)
            std::exchange(camera->source, nullptr)->stop();
    });
    co_await stopped;
}

}  // namespace rendivo

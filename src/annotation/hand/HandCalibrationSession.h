#pragma once

#include "platform/CameraSource.h"
#include "platform/DeviceDiscovery.h"
#include "platform/HandPoseDetector.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace rendivo {

class CameraPreviewFeed;
class HandTrackingService;
class SerialQueue;

// The calibration screen's own camera and hand tracker.
//
// Owned by the calibration model on the GUI thread. Opening, starting and
// stopping the camera run only on the serial queue
// "com.rendivo.hand.calibration", in the order asked, so a stop always runs
// after the start before it and the GUI never waits on a device. Frames
// arrive on the camera's thread: each goes unmirrored to the tracker (whose
// `submit` never blocks) and to the preview feed, where the newest replaces
// one not yet shown, so a slow screen drops frames instead of queueing them.
// The tracker runs from just before the camera starts until `stop`.
class HandCalibrationSession {
public:
    // The camera chosen for an identifier (falling back as the platform's
    // lookup does), or none when there is no camera at all.
    using CameraLookup = std::function<std::optional<CaptureDevice>(const std::optional<QString>& deviceID)>;
    using CameraFactory = std::function<std::shared_ptr<CameraSource>(const std::optional<QString>& deviceID)>;
    struct Services {
        CameraLookup lookup;
        CameraFactory makeCamera;
        HandPoseDetectorFactory detectors;
    };

    static constexpr double kMaxFramesPerSecond = 24;
    static constexpr int kRequestedWidth = 640;
    static constexpr int kRequestedHeight = 480;
    // The camera's name in errors when no camera is there to name itself.
    static QString fallbackCameraName() { return QStringLiteral("Camera"); }

    explicit HandCalibrationSession(Services services);
    // Stops the camera (waiting for the queue) before the tracker goes.
    ~HandCalibrationSession();

    HandCalibrationSession(const HandCalibrationSession&) = delete;
    HandCalibrationSession& operator=(const HandCalibrationSession&) = delete;

    HandTrackingService& tracker() const { return *m_tracker; }
    CameraPreviewFeed& feed() const { return *m_feed; }

    // Starts the tracker, then opens and starts the camera on the queue.
    // Throws `captureSourceUnavailable` ("Camera") without a camera or when
    // the camera found is absent on opening, the camera's own error when it
    // cannot be opened, and `captureSourceUnavailable` with its name when it
    // cannot stream.
    QCoro::Task<> start(std::optional<QString> deviceID);
    // Stops the tracker, then the camera on the queue; ends once the camera
    // has stopped. Harmless when nothing runs.
    QCoro::Task<> stop();

private:
    struct Camera;

    std::unique_ptr<CameraPreviewFeed> m_feed;
    std::unique_ptr<HandTrackingService> m_tracker;
    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<Camera> m_camera;  // its camera is touched only on the queue
};

}  // namespace rendivo

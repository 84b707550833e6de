#pragma once

#include "platform/CameraSource.h"
#include "platform/MovieWriter.h"

#include <qcoro/qcorotask.h>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace rendivo {

class RecordingClock;
class SampleWriter;

// Records the webcam track of a take into "camera.mov" (H.264, 30 frames a
// second, 4 bits per pixel per second with a floor of 3,000,000 b/s). Each
// frame is first offered to the analysis tap (hand controls read the webcam
// through it), whatever the take's state; then, while the camera is
// `enabled` and the clock gives the frame a media time, it is written. The
// writer is made from the first recordable frame, so a take that never
// records the camera leaves no file.
//
// Owned by the recording coordinator for one take: configure, start, then
// stop or cancel. Frames run on the serial queue
// "com.rendivo.capture.camera"; while a frame waits there, newer ones are
// dropped (late frames are discarded, never queued). A lost camera is
// reported once; it stops neither the session nor the file.
//
// One owner: configure, start, stop, cancel and the destruction change the
// service's state (the device and the writer) only on its state queue, one
// after the other in the order asked for, whichever thread asks and whatever
// is under way. `start`, `cancel` and the destructor return at once; after
// `cancel` or the destruction no frame is written, and after the
// destruction neither the tap nor a callback runs and the clock is not used.
// A start after a stop or cancel starts nothing.
class CameraCaptureService {
public:
    static constexpr const char* kQueueLabel = "com.rendivo.capture.camera";
    // The picture and its host-clock presentation time in seconds.
    using AnalysisTap = std::function<void(const VideoFrame& frame, double presentationSeconds)>;
    // The take's camera preview: every picture, on the capture queue. It must
    // return at once (keep the newest picture, never wait).
    using PreviewOutput = std::function<void(const VideoFrame& frame)>;

    // `writerFactory`: the platform movie writer; empty for the FFmpeg one.
    CameraCaptureService(std::shared_ptr<CameraSource> camera, QString outputPath, RecordingClock& clock,
                         MovieWriterFactory writerFactory = {});
    ~CameraCaptureService();

    CameraCaptureService(const CameraCaptureService&) = delete;
    CameraCaptureService& operator=(const CameraCaptureService&) = delete;

    // Called on the capture queue or a pool thread: hand the work to the main
    // thread. A writer that cannot be created at the first recorded frame is
    // a write failure too.
    void setOnDeviceLost(std::function<void(const QString& reason)> callback);
    void setOnWriteFailure(std::function<void()> callback);

    // Opens the camera, on the state queue. Throws
    // RendivoError::captureSourceUnavailable ("Camera") when there is no
    // camera at all, the platform's error when it cannot be opened. The
    // blocking form must not run on the GUI thread in a take.
    QCoro::Task<> configureAsync();
    void configure();
    // Starts streaming on the state queue and returns at once. A camera that
    // cannot stream is reported as lost.
    void start();
    // Stops streaming, handles what is queued and finishes the file: true
    // when "camera.mov" holds frames and stays. Never throws. The blocking form must
    // not run on the capture queue.
    QCoro::Task<bool> stop();
    bool stopBlocking();
    // Stops without finishing the file; returns at once, removes nothing.
    void cancel();

    void setEnabled(bool enabled);
    bool isEnabled() const;
    void setAnalysisTap(AnalysisTap tap);
    // Beside the analysis tap, so that replacing the tap (hand controls)
    // never takes the preview away. Called for every frame, enabled or not.
    void setPreviewOutput(PreviewOutput output);

    // "Camera" before configure, then the camera's name.
    QString deviceName() const;
    // The configured format's size, then the first recorded frame's.
    QSize dimensions() const;

    // The track's bit rate for a picture size: 4 × width × height, at least 3,000,000.
    static std::int64_t bitrateFor(int width, int height);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

}  // namespace rendivo

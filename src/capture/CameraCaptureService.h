#pragma once

#include "capture/CaptureService.h"
#include "platform/CameraSource.h"
#include "platform/MovieWriter.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace rendivo {

class RecordingClock;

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
// reported once; it stops neither the session nor the file. After the
// destruction the tap does not run either.
class CameraCaptureService : public DeviceCaptureService {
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

    // The camera track's frames per second.
    static constexpr int kFrameRate = 30;

    // The track's bit rate for a picture size: 4 × width × height, at least 3,000,000.
    static std::int64_t bitrateFor(int width, int height);

private:
    struct Core;
    explicit CameraCaptureService(std::shared_ptr<Core> core);
    std::shared_ptr<Core> m_core;
};

}  // namespace rendivo

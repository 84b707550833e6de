#pragma once

#include "capture/CaptureService.h"
#include "platform/AudioSource.h"
#include "platform/MovieWriter.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace rendivo {

class RecordingClock;

// Records the microphone track of a take into "microphone.mov". Every block
// inside the recorded time is measured and, when the take's microphone
// protection is on, limited in place before it is written as AAC; its RMS
// level feeds the speech tracker (whose boundaries a retake marker looks
// back to) and its peak the hot-input warning: six or more blocks above 0.95
// of full scale within two seconds call `onHotInput`, at most once every six
// seconds of media time.
//
// Owned by the recording coordinator for one take: configure (which opens
// the device and creates the writer), start, then stop or cancel. Blocks run
// on the serial queue "com.rendivo.capture.microphone"; the processor and
// the start-level flag are touched only there. A lost device is reported
// once, a write failure once; neither stops the session. A writer that
// cannot be created makes configure throw RendivoError::writerFailed.
class MicrophoneCaptureService : public DeviceCaptureService {
public:
    static constexpr const char* kQueueLabel = "com.rendivo.capture.microphone";

    // `writerFactory`: the platform movie writer; empty for the FFmpeg one.
    MicrophoneCaptureService(std::shared_ptr<AudioSource> source, QString outputPath, RecordingClock& clock,
                             bool limiterEnabled, MovieWriterFactory writerFactory = {});

    // Set before configure. Called on the capture queue, a pool thread or
    // the device's thread: hand the work to the main thread.
    void setOnHotInput(std::function<void()> callback);

    // The device's name after configure ("Microphone" before).
    QString deviceName() const;
    // The media times at which speech resumed after a pause, oldest first.
    std::vector<double> speechBoundaries() const;

private:
    struct Core;
    explicit MicrophoneCaptureService(std::shared_ptr<Core> core);
    std::shared_ptr<Core> m_core;
};

}  // namespace rendivo

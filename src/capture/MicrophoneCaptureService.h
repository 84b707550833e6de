#pragma once

#include "platform/AudioSource.h"
#include "platform/MovieWriter.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace rendivo {

class RecordingClock;
class SampleWriter;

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
// once, a write failure once; neither stops the session.
//
// One owner: configure, start, stop, cancel and the destruction change the
// service's state (the device and the writer) only on its state queue, one
// after the other in the order asked for, whichever thread asks and whatever
// is under way. `start`, `cancel` and the destructor return at once; after
// `cancel` or the destruction no block is written, and after the
// destruction no callback runs and the clock is not used. A start after a
// stop or cancel starts nothing.
class MicrophoneCaptureService {
public:
    static constexpr const char* kQueueLabel = "com.rendivo.capture.microphone";

    // `writerFactory`: the platform movie writer; empty for the FFmpeg one.
    MicrophoneCaptureService(std::shared_ptr<AudioSource> source, QString outputPath, RecordingClock& clock,
                             bool limiterEnabled, MovieWriterFactory writerFactory = {});
    ~MicrophoneCaptureService();

    MicrophoneCaptureService(const MicrophoneCaptureService&) = delete;
    MicrophoneCaptureService& operator=(const MicrophoneCaptureService&) = delete;

    // Set before configure. Called on the capture queue, a pool thread or
    // the device's thread: hand the work to the main thread.
    void setOnHotInput(std::function<void()> callback);
    void setOnDeviceLost(std::function<void(const QString& reason)> callback);
    void setOnWriteFailure(std::function<void()> callback);

    // Opens the microphone (the configured one, else the default) and creates
    // the track's writer, on the state queue: the sound server may take
    // seconds to answer, so the GUI thread awaits the task. Throws
    // RendivoError::captureSourceUnavailable ("Microphone") when there is no
    // microphone at all, the platform's error when it cannot be opened,
    // RendivoError::writerFailed when the file cannot be created.
    QCoro::Task<> configureAsync();
    void configure();
    // Starts capture on the state queue and returns at once. A stream that cannot
    // start is reported as a lost device.
    void start();
    // Stops capture, handles what is queued and finishes the file: true when
    // "microphone.mov" holds samples and stays. Never throws. The blocking form must
    // not run on the capture queue.
    QCoro::Task<bool> stop();
    bool stopBlocking();
    // Stops capture without finishing the file; returns at once, removes nothing.
    void cancel();

    // The device's name after configure ("Microphone" before).
    QString deviceName() const;
    // The media times at which speech resumed after a pause, oldest first.
    std::vector<double> speechBoundaries() const;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

}  // namespace rendivo

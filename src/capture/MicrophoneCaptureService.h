#pragma once

#include "capture/MicrophoneProcessor.h"
#include "capture/SharedCallback.h"
#include "capture/SpeechActivityTracker.h"

#include "platform/AudioSource.h"
#include "platform/MovieWriter.h"
#include "platform/SerialQueue.h"

#include <QFuture>

#include <qcoro/qcorotask.h>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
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
// on the serial queue "com.rendivo.capture.microphone"; the processor and the
// writer-failed and start-level flags are touched only there. `m_stateLock`
// guards the tracker, the hot-input history and the loss flags. A lost
// device is reported once, a write failure once; neither stops the session.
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
    // the track's writer. Throws RendivoError::captureSourceUnavailable
    // ("Microphone") when there is no microphone at all, the platform's error
    // when it cannot be opened, RendivoError::writerFailed when the file
    // cannot be created.
    void configure();
    // Starts capture on the queue and returns at once. A stream that cannot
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
    QFuture<bool> stopOnQueue();
    void handleBlock(AudioBlock block);
    void reportLost(const QString& reason);
    bool finishOnQueue();

    const std::shared_ptr<AudioSource> m_source;
    const QString m_outputPath;
    RecordingClock& m_clock;
    const MovieWriterFactory m_writerFactory;

    SharedCallback<> m_onHotInput;
    SharedCallback<const QString&> m_onDeviceLost;
    SharedCallback<> m_onWriteFailure;

    // Set by configure, before the queue sees any block.
    std::shared_ptr<SampleWriter> m_writer;
    QString m_deviceName = QStringLiteral("Microphone");

    // Queue only.
    bool m_writerFailed = false;
    bool m_peakLogged = false;
    MicrophoneProcessor m_processor;

    mutable std::mutex m_stateLock;
    SpeechActivityTracker m_activity;
    std::vector<double> m_hotBufferTimes;
    double m_lastHotWarning = -100;
    bool m_deviceLostReported = false;
    bool m_stopped = false;  // stop or cancel began: loss reports are no longer wanted

    std::atomic<int> m_pendingBlocks{0};
    std::atomic<int> m_overflowedBlocks{0};

    // Last: destroyed first, so that queued jobs still find every member.
    SerialQueue m_queue;
};

}  // namespace rendivo

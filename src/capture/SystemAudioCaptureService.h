#pragma once

#include "capture/SharedCallback.h"

#include "model/Error.h"
#include "platform/AudioSource.h"
#include "platform/MovieWriter.h"
#include "platform/SerialQueue.h"

#include <QFuture>

#include <qcoro/qcorotask.h>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace rendivo {

class RecordingClock;
class SampleWriter;

// Records what the machine plays into the take's "systemAudio.mov": one audio
// source (the monitor of the default output), every block stamped with the
// take's media clock and written as AAC through a SampleWriter. Blocks before
// the clock's start or inside a pause are not written.
//
// Owned by the recording coordinator for one take; created while the take is
// prepared, started at the countdown's 1, stopped when the take stops or
// cancelled when its start is abandoned. Blocks, loss reports, start and the
// end of stop run on the serial queue "com.rendivo.capture.systemaudio";
// `m_stateLock` guards the running stream, the writer and the cancel flag.
// A failure of this track never ends the take: it is reported through the
// callbacks, which are called on that queue or on a pool thread and must
// hand their work to the main thread.
class SystemAudioCaptureService {
public:
    static constexpr const char* kQueueLabel = "com.rendivo.capture.systemaudio";

    // `writerFactory`: the platform movie writer; empty for the FFmpeg one.
    SystemAudioCaptureService(std::shared_ptr<AudioSource> source, QString outputPath, RecordingClock& clock,
                              MovieWriterFactory writerFactory = {});
    ~SystemAudioCaptureService();

    SystemAudioCaptureService(const SystemAudioCaptureService&) = delete;
    SystemAudioCaptureService& operator=(const SystemAudioCaptureService&) = delete;

    // Told with the source's error when the running stream stops by itself.
    void setOnStreamFailure(std::function<void(const ErrorInfo&)> callback);
    // Told once when the track file cannot be written any more.
    void setOnWriteFailure(std::function<void()> callback);

    // Creates the writer and starts the stream, on the capture queue. Throws
    // RendivoError::writerFailed, or RendivoError::captureStartFailed
    // carrying the platform's error when the stream cannot start.
    QCoro::Task<> start();
    void startBlocking();
    // Stops the stream, lets every block already queued be handled and
    // finishes the file: true when "systemAudio.mov" holds samples and stays.
    // Never throws; a file without samples is removed. The blocking form
    // must not run on the capture queue.
    QCoro::Task<bool> stop();
    bool stopBlocking();
    // Stops capture without finishing the file and without waiting; removes
    // nothing.
    void cancel();

    const QString& outputPath() const { return m_outputPath; }

private:
    QFuture<void> startOnQueue();
    QFuture<bool> stopOnQueue();
    void startStream();
    void handleBlock(AudioBlock block);
    void handleLost(const AudioSource* stream, const ErrorInfo& error);
    bool finishOnQueue();

    const std::shared_ptr<AudioSource> m_source;
    const QString m_outputPath;
    RecordingClock& m_clock;
    const MovieWriterFactory m_writerFactory;

    SharedCallback<const ErrorInfo&> m_onStreamFailure;
    SharedCallback<> m_onWriteFailure;

    std::mutex m_stateLock;
    std::shared_ptr<AudioSource> m_stream;   // the running stream
    std::shared_ptr<SampleWriter> m_writer;
    bool m_cancelled = false;

    std::atomic<int> m_pendingBlocks{0};
    std::atomic<int> m_overflowedBlocks{0};

    // Last: destroyed first, so that queued jobs still find every member.
    SerialQueue m_queue;
};

}  // namespace rendivo

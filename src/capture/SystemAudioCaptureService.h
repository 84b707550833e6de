#pragma once


#include "capture/CaptureService.h"
#include "model/Error.h"
#include "platform/AudioSource.h"
#include "platform/MovieWriter.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>

namespace rendivo {

class RecordingClock;

// Records what the machine plays into the take's "systemAudio.mov": one audio
// source (the monitor of the default output), every block stamped with the
// take's media clock and written as AAC through a SampleWriter. Blocks before
// the clock's start or inside a pause are not written.
//
// Owned by the recording coordinator for one take; created while the take is
// prepared, started at the countdown's 1, stopped when the take stops or
// cancelled when its start is abandoned. Blocks and loss reports are handled
// on the serial queue "com.rendivo.capture.systemaudio".
//
// Its state has one owner, the state queue of CaptureServiceCore; a start
// still waiting at the destruction starts nothing as well.
//
// A failure of this track never ends the take: it is reported through the
// callbacks, which are called on a capture or pool thread and must hand
// their work to the main thread.
class SystemAudioCaptureService : public CaptureService {
public:
    // `writerFactory`: the platform movie writer; empty for the FFmpeg one.
    SystemAudioCaptureService(std::shared_ptr<AudioSource> source, QString outputPath, RecordingClock& clock,
                              MovieWriterFactory writerFactory = {});

    // The capture queue; its state queue has ".state" added.
    static constexpr const char* kQueueLabel = "com.rendivo.capture.systemaudio";

    // Told with the source's error when the running stream stops by itself.
    void setOnStreamFailure(std::function<void(const ErrorInfo&)> callback);

    // Starts the stream ahead of `start`, on the state queue, and returns at
    // once. An output that idles hands a new listener its first sound only
    // when its long idle latency has run out (more than a second), and what
    // it played meanwhile never reaches the listener: listening from the
    // take's preparation lets it settle before the take begins. Blocks that
    // come before `start` are dropped; after a failure here `start` tries
    // again and reports its own.
    void listen();
    // Creates the writer and starts the stream unless `listen` already did,
    // on the state queue. Throws RendivoError::writerFailed, or
    // RendivoError::captureStartFailed carrying the platform's error when the
    // stream cannot start.
    QCoro::Task<> start();
    void startBlocking();

    const QString& outputPath() const { return m_outputPath; }

private:
    struct Core;
    SystemAudioCaptureService(std::shared_ptr<Core> core, QString outputPath);

    const QString m_outputPath;
    std::shared_ptr<Core> m_core;
};

}  // namespace rendivo

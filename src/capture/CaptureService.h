#pragma once

#include "platform/MediaSample.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <memory>

namespace rendivo {

class CaptureServiceCore;

// The owner's side of a capture service whose state is a CaptureServiceCore:
// each call is handed to the state queue, which runs them one after the
// other in the order asked for. Owned by the recording coordinator for one
// take.
//
// Callbacks are called on a capture queue or a pool thread: they must hand
// their work to the main thread.
class CaptureService {
public:
    CaptureService(const CaptureService&) = delete;
    CaptureService& operator=(const CaptureService&) = delete;

    // Told when the track file cannot be written any more (a writer that
    // cannot be created is a write failure too).
    void setOnWriteFailure(std::function<void()> callback);

    // Stops the device, lets every sample already queued be handled and
    // finishes the track file: true when it holds samples and stays; a file
    // without samples is removed. Never throws. The blocking form must not
    // run on the capture queue.
    QCoro::Task<bool> stop();
    bool stopBlocking();
    // Ends the track at media time `end`, at once and from any thread: no
    // sample after it is written, whatever the device still delivers until
    // the stop (see SampleWriter::endAt).
    void endAt(MediaTime end);
    // Returns at once: no later sample is written, and the device is stopped
    // and the writer cancelled on the state queue. Removes nothing.
    void cancel();

protected:
    explicit CaptureService(std::shared_ptr<CaptureServiceCore> core);
    // Returns at once; from then on no callback runs and nothing the service
    // was lent is used.
    ~CaptureService();

private:
    std::shared_ptr<CaptureServiceCore> m_core;

    friend class DeviceCaptureService;
};

// A capture service whose device is opened while the take is prepared and
// started at its beginning (the camera, the microphone).
class DeviceCaptureService : public CaptureService {
public:
    // Told once when the device goes away or cannot stream; neither stops
    // the session.
    void setOnDeviceLost(std::function<void(const QString& reason)> callback);

    // Opens the device on the state queue: a device may take seconds to
    // answer, so the GUI thread awaits the task. Throws
    // RendivoError::captureSourceUnavailable (named after the track) when
    // there is no such device at all, the platform's error when it cannot be
    // opened. The blocking form must not run on the GUI thread in a take.
    QCoro::Task<> configureAsync();
    void configure();
    // Starts the device on the state queue and returns at once. A device
    // that cannot start is reported as lost.
    void start();

protected:
    using CaptureService::CaptureService;
};

}  // namespace rendivo

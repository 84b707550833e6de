#pragma once

#include "capture/SampleWriter.h"
#include "capture/SharedCallback.h"
#include "capture/StateQueue.h"
#include "model/Error.h"
#include "platform/MediaSample.h"
#include "platform/MovieWriter.h"
#include "platform/SerialQueue.h"

#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace rendivo {

class RecordingClock;

// What the camera, microphone and system-audio capture services share: the
// state queue that owns their state, the steps of stop, cancel and device
// loss, and the bounded hand-over of samples to the capture queue.
//
// One owner: configure, start, stop, cancel and the destruction change a
// service's state (the device and the writer) only on its state queue, one
// after the other in the order asked for, whichever thread asks and whatever
// is under way. `start`, `cancel` and the destruction return at once; after
// `cancel` or the destruction no sample is written, and after the
// destruction no callback runs and the clock is not used. A start after a
// stop or cancel starts nothing.
//
// The service itself, the owner, derives from CaptureService. Its state
// derives from this class and is held by a shared pointer:
// the last state-queue job that holds it releases it, on a pool thread. The
// derived state declares its capture queue as its last member, so that the
// queue is destroyed first and samples still queued find every member. The
// device's handlers use the state without owning it: the device is stopped
// before the state can go.
class CaptureServiceCore {
public:
    using LogCategory = const QLoggingCategory& (*)();

    // What names a service in its queues and log lines.
    struct Track {
        // The capture queue's label; the state queue is named after it.
        const char* queueLabel;
        LogCategory logCategory;
        // Begins the log lines ("Camera", "Microphone").
        const char* name;
    };

    CaptureServiceCore(const Track& track, QString outputPath, RecordingClock& clock,
                       MovieWriterFactory writerFactory);
    virtual ~CaptureServiceCore();

    CaptureServiceCore(const CaptureServiceCore&) = delete;
    CaptureServiceCore& operator=(const CaptureServiceCore&) = delete;

    const QString outputPath;
    RecordingClock& clock;
    const MovieWriterFactory writerFactory;
    const LogCategory logCategory;
    const char* const trackName;
    StateQueue stateQueue;

    SharedCallback<const QString&> onDeviceLost;
    SharedCallback<> onWriteFailure;

    // Held while a sample uses what the owner lent (the clock); set by the
    // destruction.
    std::mutex gate;
    bool detached = false;
    // Cleared by cancel and the destruction: later samples are not written.
    std::atomic<bool> accepting{true};

    mutable std::mutex stateLock;

protected:
    // State queue only, each once the service is asked for it.
    virtual void configure() {}
    virtual void start() {}
    // Stops the device; harmless when it was lost or never started.
    virtual void stopDevice() = 0;
    // The track's writer, on the capture queue; null before it exists.
    virtual std::shared_ptr<SampleWriter> trackWriter() = 0;
    // Clears the service's own callbacks, at the destruction.
    virtual void clearCallbacks() {}
    virtual SerialQueue& captureQueue() = 0;

    void markStopped();
    bool isStopped() const;

    // A writer for the track (the platform's, or FFmpeg's when the factory
    // is empty) whose failures are told to onWriteFailure, ended where
    // `endAt` says, also when that was said before it was made.
    std::shared_ptr<SampleWriter> makeWriter(const SampleWriter::Kind& kind, const QString& label);

    // Counts a sample in before it is queued: false, and the sample is to be
    // dropped, while `limit` already wait. Late samples are discarded, never
    // piled up. `logDrops` says so now and then.
    bool admitSample(int limit, bool logDrops);
    // The queued sample's first step.
    void sampleTaken();
    // The media time of a host time; none outside the recorded time or once
    // the owner is gone.
    std::optional<MediaTime> mediaTimeAt(std::int64_t hostTimeNs);

    // Starts the device unless a stop or cancel began. Each sample it
    // delivers goes through `admitSample(limit, logDrops)` to `handle` on the
    // capture queue (which must call `sampleTaken()` first); its loss is
    // reported from there. A device that cannot start is reported as lost.
    template <class Device, class Handlers, class Sample>
    void startDevice(Device& device, std::function<void(Sample)> Handlers::*onSample, int limit, bool logDrops,
                     std::function<void(Sample)> handle) {
        startDevice([&](std::function<void(const ErrorInfo&)> onLost) {
            Handlers handlers;
            handlers.*onSample = [this, limit, logDrops, handle](Sample sample) {
                if (admitSample(limit, logDrops))
                    captureQueue().async([handle, sample = std::move(sample)]() mutable { handle(std::move(sample)); });
            };
            handlers.onLost = std::move(onLost);
            device.start(std::move(handlers));
        });
    }
    // Tells the device's loss once, never after a stop or cancel.
    void reportLost(const QString& reason);

private:
    // The owner's side.
    friend class CaptureService;
    friend class DeviceCaptureService;

    void startDevice(const std::function<void(std::function<void(const ErrorInfo&)> onLost)>& startDevice);
    void endAt(MediaTime end);
    bool stopAndFinish();
    void cancelWriting();

    std::atomic<int> m_pendingSamples{0};
    std::atomic<int> m_droppedSamples{0};
    bool m_stopped = false;  // stop or cancel began: no start, no loss report
    bool m_deviceLostReported = false;
    // Under m_endLock: the track's end, and the writer last made, which is
    // told the end whichever of the two comes first.
    std::mutex m_endLock;
    std::optional<MediaTime> m_end;
    std::weak_ptr<SampleWriter> m_madeWriter;
};

}  // namespace rendivo

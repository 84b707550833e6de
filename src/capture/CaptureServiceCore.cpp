/*
 * Implements the steps every capture service shares. A stopped flag under `stateLock` blocks later
 * starts and loss reports. Samples are let onto the capture queue through an atomic counter, and
 * the rest are dropped. The track's end is passed to the writer whichever of the two comes first.
 * Stop and cancel both stop the device and then wait on the capture queue, so samples already
 * queued are handled before the writer is finished or cancelled.
 */
#include "capture/CaptureServiceCore.h"

#include "capture/QueuedStop.h"
#include "capture/RecordingClock.h"
#include "platform/SerialQueue.h"

#include "model/Error.h"

namespace rendivo {

CaptureServiceCore::CaptureServiceCore(const Track& track, QString path, RecordingClock& recordingClock,
                                       MovieWriterFactory factory)
    : outputPath(std::move(path)),
      clock(recordingClock),
      writerFactory(std::move(factory)),
      logCategory(track.logCategory),
      trackName(track.name),
      stateQueue(QString::fromLatin1(track.queueLabel) + QStringLiteral(".state")) {}

CaptureServiceCore::~CaptureServiceCore() = default;

void CaptureServiceCore::markStopped() {
    std::lock_guard lock(stateLock);
    m_stopped = true;
}

bool CaptureServiceCore::isStopped() const {
    std::lock_guard lock(stateLock);
    return m_stopped;
}

std::shared_ptr<SampleWriter> CaptureServiceCore::makeWriter(const SampleWriter::Kind& kind,
                                                             const QString& label) {
    auto made = writerFactory ? std::make_shared<SampleWriter>(outputPath, kind, label, 2.0, writerFactory)
                              : std::make_shared<SampleWriter>(outputPath, kind, label, 2.0);
    // The writer's error is not passed on: the coordinator only needs to know.
    made->setOnFailure([forward = onWriteFailure.forwarder()](std::optional<ErrorInfo>) { forward(); });
    // `endAt` takes the same lock. If the end was set earlier, it is applied here; if it comes
    // later, `endAt` finds this writer through `m_madeWriter`. No end can fall between the two.
    std::lock_guard lock(m_endLock);
    if (m_end)
        made->endAt(*m_end);
    m_madeWriter = made;
    return made;
}

void CaptureServiceCore::endAt(MediaTime end) {
    std::lock_guard lock(m_endLock);
    // Only the earliest end is kept: `endAt(10 s)` followed by `endAt(12 s)` leaves 10 s, so a
    // later call can shorten the track but never lengthen it.
    if (!m_end || end < *m_end)
        m_end = end;
    if (const auto writer = m_madeWriter.lock())
        writer->endAt(*m_end);
}

bool CaptureServiceCore::admitSample(int limit, bool logDrops) {
    // `fetch_add` returns the count before the increment. With a limit of 2, the first two waiting
    // samples see 0 and 1 and pass. A third sees 2, takes its increment back and is dropped, until
    // `sampleTaken` frees a place.
    if (m_pendingSamples.fetch_add(1) < limit)
        return true;
    m_pendingSamples.fetch_sub(1);
    // The counter's previous value decides: drops numbered 0, 500, 1000 and so on log a warning,
    // so the first drop is always logged.
    if (logDrops && m_droppedSamples.fetch_add(1) % 500 == 0)
        qCWarning(logCategory, "%s queue is full; dropping blocks", trackName);
    return false;
}

void CaptureServiceCore::sampleTaken() { m_pendingSamples.fetch_sub(1); }

std::optional<MediaTime> CaptureServiceCore::mediaTimeAt(std::int64_t hostTimeNs) {
    // The clock is read while `gate` is held, so the destructor's setting of `detached` waits for
    // this read to finish.
    std::lock_guard lock(gate);
    if (detached)
        return std::nullopt;
    return clock.lock().mediaTime(hostTimeNs);
}

void CaptureServiceCore::startDevice(
    const std::function<void(std::function<void(const ErrorInfo&)> onLost)>& startDevice) {
    // A stop or cancel that is already marked means the device is never started.
    if (isStopped())
        return;
    // Reported from the capture queue, never under the device's own lock.
    auto onLost = [this](const ErrorInfo& error) {
        // Only `this` is captured, without ownership; the report goes through the capture queue
        // behind the samples already queued there.
        captureQueue().async([this, reason = error.description] { reportLost(reason); });
    };
    try {
        startDevice(std::move(onLost));
    } catch (const std::exception& e) {
        // A device whose start throws takes the same path as a lost one, so no exception leaves
        // the state-queue job.
        captureQueue().async([this, reason = errorInfo(e).description] { reportLost(reason); });
        return;
    }
    qCInfo(logCategory, "%s session running", trackName);
}

void CaptureServiceCore::reportLost(const QString& reason) {
    {
        std::lock_guard lock(stateLock);
        // The report is silenced in any of three cases: it was already told, a stop began, or a
        // cancel or the destruction cleared `accepting`.
        if (m_deviceLostReported || m_stopped || !accepting)
            return;
        m_deviceLostReported = true;
    }
    qCCritical(logCategory, "%s lost: %s", trackName, qUtf8Printable(reason));
    onDeviceLost(reason);
}

bool CaptureServiceCore::stopAndFinish() {
    markStopped();
    stopDevice();
    // Samples the device queued before it stopped run first.
    bool written = false;
    // The writer is read inside the capture-queue job, where `trackWriter` must be called.
    captureQueue().sync([&] { written = finishTrackFile(trackWriter().get(), outputPath); });
    qCInfo(logCategory, "%s stopped, written=%s", trackName, written ? "true" : "false");
    return written;
}

void CaptureServiceCore::cancelWriting() {
    markStopped();
    stopDevice();
    // This runs after the samples that are already queued. The writer is cancelled, not finished,
    // and no file is removed here.
    captureQueue().sync([this] {
        if (const auto writer = trackWriter())
            writer->cancel();
    });
}

}  // namespace rendivo

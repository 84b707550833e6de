/*
 * Forwards the owner's calls to the shared core. Each state change is queued on the state queue,
 * and each job holds its own copy of the shared pointer, so the core lives until the last queued
 * job has run, even after the owner is gone. `markStopped` runs at once on the calling thread,
 * before the job is queued, so a start that is already waiting finds the service stopped.
 */
#include "capture/CaptureService.h"

#include "capture/CaptureServiceCore.h"

#include <qcoro/qcorofuture.h>

namespace rendivo {

CaptureService::CaptureService(std::shared_ptr<CaptureServiceCore> core) : m_core(std::move(core)) {}

CaptureService::~CaptureService() {
    // Order matters here. Samples and loss reports are shut off first. Then `detached` is set
    // under `gate`, which waits for any sample that is using the clock. Then the callbacks are
    // cleared. The cancel is only posted, so the destructor never waits on the queues.
    m_core->accepting = false;
    m_core->markStopped();
    {
        std::lock_guard lock(m_core->gate);
        m_core->detached = true;
    }
    m_core->onDeviceLost.clear();
    m_core->onWriteFailure.clear();
    m_core->clearCallbacks();
    m_core->stateQueue.post([core = m_core] { core->cancelWriting(); });
}

void CaptureService::setOnWriteFailure(std::function<void()> callback) {
    m_core->onWriteFailure.set(std::move(callback));
}

// A stop counts from the call: a start asked for before it but not yet run
// starts nothing, and a loss reported meanwhile is not told.
QCoro::Task<bool> CaptureService::stop() {
    m_core->markStopped();
    // The job holds its own copy of the core, so the core stays alive while the task is suspended.
    QFuture<bool> stopping = m_core->stateQueue.submit([core = m_core] { return core->stopAndFinish(); });
    co_return co_await stopping;
}

void CaptureService::endAt(MediaTime end) { m_core->endAt(end); }

bool CaptureService::stopBlocking() {
    m_core->markStopped();
    // This blocks on the job's result, and `stopAndFinish` itself waits on the capture queue.
    return m_core->stateQueue.submit([core = m_core] { return core->stopAndFinish(); }).result();
}

void CaptureService::cancel() {
    m_core->accepting = false;
    m_core->markStopped();
    m_core->stateQueue.post([core = m_core] { core->cancelWriting(); });
}

void DeviceCaptureService::setOnDeviceLost(std::function<void(const QString&)> callback) {
    m_core->onDeviceLost.set(std::move(callback));
}

QCoro::Task<> DeviceCaptureService::configureAsync() {
    // The caller's thread is free while the device answers; the task resumes when the job has run.
    QFuture<void> configuring = m_core->stateQueue.submit([core = m_core] { core->configure(); });
    co_await configuring;
}

void DeviceCaptureService::configure() {
    m_core->stateQueue.submit([core = m_core] { core->configure(); }).waitForFinished();
}

void DeviceCaptureService::start() {
    m_core->stateQueue.post([core = m_core] { core->start(); });
}

}  // namespace rendivo

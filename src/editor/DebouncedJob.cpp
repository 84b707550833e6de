/*
 * Starts each debounced job as a detached coroutine, labelled "Editor job" in the playback log,
 * that sleeps on the time source and then calls the work.
 */
#include "editor/DebouncedJob.h"

#include "model/LogCategories.h"
#include "platform/DetachedTask.h"
#include "platform/TimeSource.h"

#include <qcoro/qcorotask.h>

namespace rendivo {

namespace {

// The arguments are copied before the first suspension (g++ 12 destroys
// owning by-value coroutine parameters twice).
QCoro::Task<> runJob(TimeSource& time, std::int64_t delayNs, const CancelToken& token, QObject* owner,
                     std::function<void()>& work) {
    const CancelToken cancel = token;
    const QPointer<QObject> guard(owner);
    const std::function<void()> job = std::move(work);
    QCoro::Task<> sleeping = time.sleep(delayNs, cancel);
    co_await sleeping;
    // The token is checked first, so a job cancelled during its sleep never runs even while the
    // owner lives; the QPointer is null once the owner is destroyed.
    if (cancel.isCancelled() || !guard)
        co_return;
    job();
}

}  // namespace

void DebouncedJob::start(TimeSource& time, std::int64_t delayNs, const CancelToken& token, QObject* owner,
                         std::function<void()> work) {
    runDetached(runJob(time, delayNs, token, owner, work), log::playback(), "Editor job");
}

}  // namespace rendivo

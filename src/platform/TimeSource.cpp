/*
 * Implements the cancellable sleep: a one-shot timer and the token's cancellation both settle one
 * shared completion, and whichever comes first ends the wait.
 */
#include "platform/TimeSource.h"

#include "platform/CancelToken.h"
#include "platform/Completion.h"

#include <QObject>

namespace rendivo {

QCoro::Task<> TimeSource::sleep(std::int64_t durationNs, const CancelToken& token) {
    // The copy keeps the token usable across the suspension even if the caller's referenced token
    // is gone by then.
    const CancelToken cancel = token;
    if (cancel.isCancelled())
        co_return;
    Completion<bool> ended;
    std::unique_ptr<Timer> timer = startTimer(durationNs, [ended] { ended.set(true); }, TimerRepeat::once);
    QObject connectionScope;
    cancel.onCancelled(&connectionScope, [ended] { ended.set(false); });
    co_await ended;
    timer->stop();
}

}  // namespace rendivo

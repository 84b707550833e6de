/*
 * Drives a recorder to idle in a polling coroutine. Each pass reads the state and ends on idle or
 * once the time limit has elapsed since the start. Otherwise it cancels a pending start at most
 * once and asks for a stop at most once, then sleeps one poll interval. The outcome records the
 * first and last state, the actions taken, whether time ran out and the seconds waited.
 */
#include "app/RecordingShutdown.h"

#include "model/LogCategories.h"
#include "platform/CancelToken.h"
#include "platform/DetachedTask.h"
#include "platform/TimeSource.h"

#include <algorithm>

namespace rendivo {

namespace RecordingShutdown {

QCoro::Task<Outcome> bringToIdle(RecordingShutdownTarget& target, TimeSource& time, std::int64_t timeLimitNs,
                                 std::int64_t pollIntervalNs) {
    const std::int64_t startNs = time.nowNs();
    Outcome outcome;
    outcome.initialState = target.state();
    bool stopAsked = false;
    const CancelToken neverCancelled;
    for (;;) {
        const RecordingState state = target.state();
        if (state.is(RecordingState::Case::idle))
            break;
        // The limit is checked before any action, so with a zero limit a target that is not idle
        // gets no action and is reported as timed out.
        if (time.nowNs() - startNs >= timeLimitNs) {
            outcome.timedOut = true;
            break;
        }
        const bool startPending =
            state.is(RecordingState::Case::countdown) || state.is(RecordingState::Case::preparing);
        if (startPending && std::find(outcome.actions.begin(), outcome.actions.end(), Action::cancelledStart) ==
                                outcome.actions.end()) {
            outcome.actions.push_back(Action::cancelledStart);
            target.cancelStart();
        } else if (state.isRunning() && !stopAsked) {
            stopAsked = true;
            outcome.actions.push_back(Action::stopped);
            runDetached(target.stop(), log::app(), "Stop before quitting");
        }
        QCoro::Task<> pause = time.sleep(pollIntervalNs, neverCancelled);
        co_await pause;
    }
    outcome.finalState = target.state();
    outcome.waitedSeconds = static_cast<double>(time.nowNs() - startNs) / 1e9;
    co_return outcome;
}

}  // namespace RecordingShutdown

}  // namespace rendivo

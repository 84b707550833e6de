#pragma once

#include "recording/RecordingShutdownTarget.h"
#include "recording/RecordingState.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <vector>

namespace rendivo {

class TimeSource;

// Brings a recorder to idle before the process ends: cancels a start that
// has not begun at most once, asks a running take to stop at most once, and
// waits for the stop under way, checking every poll interval until the
// recorder is idle or the time limit has passed. GUI thread.
namespace RecordingShutdown {

enum class Action { cancelledStart, stopped };

struct Outcome {
    RecordingState initialState;
    RecordingState finalState;
    std::vector<Action> actions;
    bool timedOut = false;
    double waitedSeconds = 0;
    bool operator==(const Outcome&) const = default;
};

constexpr std::int64_t kTimeLimitNs = 20'000'000'000;
constexpr std::int64_t kPollIntervalNs = 25'000'000;

// The target and the time source must outlive the returned task. The stop
// task, if one was started, is left running.
QCoro::Task<Outcome> bringToIdle(RecordingShutdownTarget& target, TimeSource& time,
                                 std::int64_t timeLimitNs = kTimeLimitNs, std::int64_t pollIntervalNs = kPollIntervalNs);

}  // namespace RecordingShutdown

}  // namespace rendivo

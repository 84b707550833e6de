#pragma once

#include "recording/RecordingState.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <vector>

namespace rendivo {

class RecordingCoordinator;
class TimeSource;

// What the quit's wait needs of a recorder.
class RecordingShutdownTarget {
public:
    virtual ~RecordingShutdownTarget() = default;

    virtual RecordingState shutdownState() const = 0;
    // During the countdown: cancel it.
    virtual void cancelCountdown() = 0;
    // During preparation: ask the preparation to abort.
    virtual void cancelPreparation() = 0;
    // The ordinary stop with its final save.
    virtual QCoro::Task<> stop() = 0;
};

// The coordinator as a shutdown target.
class CoordinatorShutdownTarget : public RecordingShutdownTarget {
public:
    explicit CoordinatorShutdownTarget(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    RecordingState shutdownState() const override;
    void cancelCountdown() override;
    void cancelPreparation() override;
    QCoro::Task<> stop() override;

private:
    RecordingCoordinator& m_coordinator;
};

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

#pragma once

#include "platform/TimeSource.h"

namespace rendivo {

// The application's time source: CLOCK_BOOTTIME for the time and a timerfd
// on the same clock, watched by a QSocketNotifier, for every timer, so that
// a countdown or a delay also counts the time the machine slept (Qt's own
// timers run on the monotonic clock, which stops then). Timers belong to
// the thread that starts them, which must run an event loop.
class SystemTimeSource : public TimeSource {
public:
    std::int64_t nowNs() const override;
    std::unique_ptr<Timer> startTimer(std::int64_t intervalNs, std::function<void()> callback,
                                      TimerRepeat repeat) override;
    // The queue's own timer, on the monotonic clock: a frame's interval
    // never spans a sleep of the machine worth counting.
    std::unique_ptr<Timer> startRepeatingOn(SerialQueue& queue, std::int64_t intervalNs,
                                            std::function<void()> callback) override;
};

}  // namespace rendivo

#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace rendivo {

class CancelToken;
class SerialQueue;

enum class TimerRepeat { once, repeating };

// The clock and timers of the recording steps: the countdown, the settle
// delay, the ticker and message timeouts. Times are nanoseconds of the
// continuous clock, which keeps counting while the machine sleeps
// (CLOCK_BOOTTIME). Used on the GUI thread; callbacks and sleeps end there,
// except those of a timer started on a serial queue.
class TimeSource {
public:
    // A running timer. Destroying it stops it.
    class Timer {
    public:
        virtual ~Timer() = default;
        // No callback runs after this returns.
        virtual void stop() = 0;
    };

    virtual ~TimeSource() = default;

    virtual std::int64_t nowNs() const = 0;

    // Calls `callback` after `intervalNs` and, when repeating, every
    // `intervalNs` after that until stopped.
    virtual std::unique_ptr<Timer> startTimer(std::int64_t intervalNs, std::function<void()> callback,
                                              TimerRepeat repeat) = 0;

    std::unique_ptr<Timer> startRepeating(std::int64_t intervalNs, std::function<void()> callback) {
        return startTimer(intervalNs, std::move(callback), TimerRepeat::repeating);
    }

    // Calls `callback` on `queue`'s thread every `intervalNs` until stopped,
    // however busy the thread that started it is: the pace of a queue's own
    // work (a frame timer). A run under way when the timer stops, on another
    // thread, is waited for. The timer must not outlive the queue.
    virtual std::unique_ptr<Timer> startRepeatingOn(SerialQueue& queue, std::int64_t intervalNs,
                                                    std::function<void()> callback) = 0;

    // Ends after `durationNs`, or at once, without an error, when `token` is
    // (or becomes) cancelled. The token is copied before the first suspension.
    QCoro::Task<> sleep(std::int64_t durationNs, const CancelToken& token);
};

}  // namespace rendivo

/*
 * Times with CLOCK_BOOTTIME. nowNs reads that clock, and startTimer arms a timerfd on it; a
 * QSocketNotifier turns the descriptor's readability into a call of fire on the starting thread's
 * event loop. When the descriptor cannot be made, the same TimerFd falls back to a precise QTimer.
 * fire consumes the expiry, stops a one-shot timer before calling back, and copies the callback so
 * that the timer may be destroyed inside it. Timers on a SerialQueue are wrapped in QueueTimer,
 * which only forwards stop.
 */
#include "platform/SystemTimeSource.h"

#include "model/LogCategories.h"
#include "platform/SerialQueue.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <sys/timerfd.h>
#include <unistd.h>

namespace rendivo {

namespace {

timespec toTimespec(std::int64_t ns) {
    // Splits nanoseconds into seconds and a remainder; for example, 1'500'000'000 ns gives {1,
    // 500'000'000}. It is only called with counts of at least 1 ns.
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

class TimerFd : public TimeSource::Timer {
public:
    TimerFd(std::int64_t intervalNs, std::function<void()> callback, TimerRepeat repeat)
        : m_callback(std::move(callback)), m_repeat(repeat) {
        m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd < 0) {
            // Without a descriptor the timer still runs, on Qt's monotonic
            // clock: a wait must never hang.
            qCCritical(log::app, "timerfd_create failed, timing on the monotonic clock: %s", std::strerror(errno));
            m_fallback = std::make_unique<QTimer>();
            m_fallback->setTimerType(Qt::PreciseTimer);
            m_fallback->setSingleShot(repeat == TimerRepeat::once);
            QObject::connect(m_fallback.get(), &QTimer::timeout, m_fallback.get(), [this] { fire(); });
            // QTimer takes whole milliseconds in an int. So 2'500'000 ns becomes 2 ms, anything
            // under 1 ms becomes 0, and a negative or huge interval is clamped into 0…INT32_MAX.
            m_fallback->start(static_cast<int>(std::clamp<std::int64_t>(intervalNs / 1'000'000, 0, INT32_MAX)));
            return;
        }
        // A zero it_value would disarm the timer: the shortest wait is 1 ns.
        const std::int64_t firstNs = std::max<std::int64_t>(intervalNs, 1);
        itimerspec timer{};
        timer.it_value = toTimespec(firstNs);
        if (repeat == TimerRepeat::repeating)
            timer.it_interval = toTimespec(firstNs);
        if (timerfd_settime(m_fd, 0, &timer, nullptr) != 0)
            qCCritical(log::app, "timerfd_settime failed: %s", std::strerror(errno));
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { fire(); });
    }

    ~TimerFd() override {
        stop();
        if (m_fallback) {
            // stop has already disabled the object; disconnecting as well means that an object
            // kept alive by deleteLater until the loop runs never calls back into this destroyed
            // timer.
            m_fallback->disconnect();
            m_fallback.release()->deleteLater();
        }
        // A callback may end the timer from inside the notifier's signal:
        // the notifier goes later, the descriptor now.
        if (m_notifier) {
            m_notifier->disconnect();
            m_notifier.release()->deleteLater();
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void stop() override {
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_fallback)
            m_fallback->stop();
        m_stopped = true;
    }

private:
    void fire() {
        std::uint64_t expirations = 0;
        // Reading clears the descriptor's readiness; without the read, the notifier would fire
        // again at once. The descriptor is non-blocking, so a wake with nothing to read fails with
        // EAGAIN and counts as no expiry.
        if (m_fd >= 0 && ::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return;
        if (m_stopped)
            return;
        // Expirations missed while the loop was busy (or the machine slept)
        // are one call: the callbacks read the clock themselves.
        if (m_repeat == TimerRepeat::once)
            stop();
        // The callback may destroy this timer: nothing here runs after it.
        std::function<void()> callback = m_callback;
        callback();
    }

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_fallback;
    std::function<void()> m_callback;
    TimerRepeat m_repeat;
    // Set by stop. fire checks it so that an expiry already pending, or a QTimer signal already
    // queued, does not call back after stop.
    bool m_stopped = false;
};

class QueueTimer : public TimeSource::Timer {
public:
    explicit QueueTimer(std::unique_ptr<SerialQueue::Repeating> repeating) : m_repeating(std::move(repeating)) {}
    // The queue's repeating task does the timing; this wrapper only gives it the Timer interface.
    void stop() override { m_repeating->stop(); }

private:
    std::unique_ptr<SerialQueue::Repeating> m_repeating;
};

}  // namespace

std::int64_t SystemTimeSource::nowNs() const {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Nanoseconds since boot; an int64 holds about 292 years of them, so the product cannot
    // overflow.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::unique_ptr<TimeSource::Timer> SystemTimeSource::startTimer(std::int64_t intervalNs,
                                                                std::function<void()> callback,
                                                                TimerRepeat repeat) {
    return std::make_unique<TimerFd>(intervalNs, std::move(callback), repeat);
}

std::unique_ptr<TimeSource::Timer> SystemTimeSource::startRepeatingOn(SerialQueue& queue, std::int64_t intervalNs,
                                                                      std::function<void()> callback) {
    // Intervals under 1 ns are raised to 1 ns before the queue sees them, as TimerFd does with its
    // own.
    return std::make_unique<QueueTimer>(
        queue.startRepeating(std::chrono::nanoseconds(std::max<std::int64_t>(intervalNs, 1)), std::move(callback)));
}

}  // namespace rendivo

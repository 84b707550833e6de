#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace rendivo::test {

// A 50 ms timer on the GUI thread that remembers the largest gap between
// two of its ticks, counting the one still open: how long the thread was
// held while the events were handled. A test compares it with the wait of
// its slow double: a held thread shows all of that wait, while a loaded
// machine's timer jitter stays well below it.
//
// Where a bound must be tight, the held gap leaves out the time the thread
// waited for a CPU that other work had (the scheduler's run-queue wait,
// from /proc/thread-self/schedstat): it counts what the thread itself spent
// working or blocked, whatever the machine's load. The blocked gap leaves
// out the thread's own work as well: what is left is the time it slept, in
// its event loop's wait between ticks or waiting for another thread, which
// a slow machine or a sanitizer's cost does not lengthen.
class TickGapMeter {
public:
    static constexpr int kPeriodMs = 50;

    TickGapMeter() {
        m_timer.setInterval(kPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            const Schedule schedule = scheduleMs();
            m_largestGapMs = std::max(m_largestGapMs, now - m_lastTickMs);
            m_largestHeldGapMs = std::max(m_largestHeldGapMs, now - m_lastTickMs - (schedule.waited - m_last.waited));
            m_largestBlockedGapMs =
                std::max(m_largestBlockedGapMs, now - m_lastTickMs - (schedule.waited - m_last.waited) -
                                                    (schedule.running - m_last.running));
            m_lastTickMs = now;
            m_last = schedule;
            ++m_ticks;
        });
        m_clock.start();
        m_last = scheduleMs();
        m_timer.start();
    }

    qint64 largestGapMs() const { return std::max(m_largestGapMs, m_clock.elapsed() - m_lastTickMs); }
    // Call on the meter's thread.
    qint64 largestHeldGapMs() const {
        return std::max(m_largestHeldGapMs, m_clock.elapsed() - m_lastTickMs - (scheduleMs().waited - m_last.waited));
    }
    // Call on the meter's thread.
    qint64 largestBlockedGapMs() const {
        const Schedule schedule = scheduleMs();
        return std::max(m_largestBlockedGapMs, m_clock.elapsed() - m_lastTickMs - (schedule.waited - m_last.waited) -
                                                   (schedule.running - m_last.running));
    }
    int ticks() const { return m_ticks; }

private:
    // The calling thread's time on a CPU and waiting for one so far; 0
    // where the kernel does not tell.
    struct Schedule {
        qint64 running = 0;
        qint64 waited = 0;
    };
    static Schedule scheduleMs() {
        QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stats.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> fields = stats.readAll().simplified().split(' ');
        if (fields.size() < 2)
            return {};
        return {fields[0].toLongLong() / 1'000'000, fields[1].toLongLong() / 1'000'000};
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    Schedule m_last;
    qint64 m_largestGapMs = 0;
    qint64 m_largestHeldGapMs = 0;
    qint64 m_largestBlockedGapMs = 0;
    int m_ticks = 0;
};

}  // namespace rendivo::test

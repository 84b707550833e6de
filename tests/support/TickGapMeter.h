#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace rendivo::test {

// A 50 ms timer on the GUI thread that remembers the largest gap between
// two of its ticks, counting the one still open: how long the thread was
// held while the events were handled. A test compares it with the wait of
// its slow double: a held thread shows all of that wait, while a loaded
// machine's timer jitter stays well below it.
class TickGapMeter {
public:
    static constexpr int kPeriodMs = 50;

    TickGapMeter() {
        m_timer.setInterval(kPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_largestGapMs = std::max(m_largestGapMs, now - m_lastTickMs);
            m_lastTickMs = now;
            ++m_ticks;
        });
        m_clock.start();
        m_timer.start();
    }

    qint64 largestGapMs() const { return std::max(m_largestGapMs, m_clock.elapsed() - m_lastTickMs); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    qint64 m_largestGapMs = 0;
    int m_ticks = 0;
};

}  // namespace rendivo::test

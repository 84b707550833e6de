#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace rendivo::test {

// How often the GUI thread's event loop has turned, for a slow double on
// another thread to wait on: it may go on once the window had a chance to
// handle its events. A GUI thread held by that double (waiting for it, or
// running it) never turns, and the wait ends at its time-out instead. Unlike
// a measured gap between ticks, the answer does not depend on how loaded the
// machine is.
class GuiTurnCount {
public:
    // True once the GUI thread has turned `count` times from now; false at
    // once on the GUI thread itself, or after `timeout`.
    bool waitForTurns(int count = 2, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            return false;
        std::unique_lock lock(m_mutex);
        const long long target = m_turns + count;
        return m_changed.wait_for(lock, timeout, [&] { return m_turns >= target; });
    }
    void turn() {
        std::lock_guard lock(m_mutex);
        ++m_turns;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    long long m_turns = 0;
};

// Counts the turns with a short timer on the GUI thread, for as long as it
// lives; the doubles share the count and may outlive it.
class GuiTurns {
public:
    GuiTurns() {
        QObject::connect(&m_timer, &QTimer::timeout, [count = m_count] { count->turn(); });
        m_timer.start(5);
    }
    std::shared_ptr<const GuiTurnCount> count() const { return m_count; }

private:
    std::shared_ptr<GuiTurnCount> m_count = std::make_shared<GuiTurnCount>();
    QTimer m_timer;
};

}  // namespace rendivo::test

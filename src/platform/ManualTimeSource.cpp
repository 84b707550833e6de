/*
 * A virtual clock for tests: each timer is a shared Entry in a map keyed by due time and start
 * order, so the first element is always the next to fire. advance pops entries in that order and
 * runs them, and caller-held handles remove their entry when stopped or destroyed. Queue-bound
 * timers wrap a repeating timer that only posts work to the queue, behind a shared stopped flag.
 */
#include "platform/ManualTimeSource.h"

#include "platform/SerialQueue.h"

#include <algorithm>
#include <atomic>

namespace rendivo {

struct ManualTimeSource::Entry {
    Key key;
    std::int64_t intervalNs = 0;
    TimerRepeat repeat = TimerRepeat::once;
    std::function<void()> callback;
    // Set once the entry will fire no more: by its handle, by a one-shot firing, or by the
    // source's destructor, which keeps later handle calls off a destroyed source.
    bool stopped = false;
};

class ManualTimeSource::ManualTimer : public TimeSource::Timer {
public:
    ManualTimer(ManualTimeSource& source, std::shared_ptr<Entry> entry)
        : m_source(&source), m_entry(std::move(entry)) {}
    ~ManualTimer() override { stop(); }

    void stop() override {
        if (m_entry->stopped)
            return;
        m_entry->stopped = true;
        if (m_source)
            m_source->remove(m_entry);
    }

private:
    ManualTimeSource* m_source;  // not used once the entry is stopped
    std::shared_ptr<Entry> m_entry;
};

class ManualTimeSource::QueuedTimer : public TimeSource::Timer {
public:
    QueuedTimer(SerialQueue& queue, std::shared_ptr<std::atomic<bool>> stopped)
        : m_queue(queue), m_stopped(std::move(stopped)) {}
    ~QueuedTimer() override { stop(); }

    void setTimer(std::unique_ptr<Timer> timer) { m_timer = std::move(timer); }
    void stop() override {
        // exchange makes stop run only once, and it also hides runs already posted, which test the
        // same flag before calling back.
        if (m_stopped->exchange(true))
            return;
        m_timer->stop();
        // Runs queued before this skip themselves; one under way ends first.
        if (!m_queue.isCurrent())
            m_queue.sync([] {});
    }

private:
    SerialQueue& m_queue;
    std::shared_ptr<std::atomic<bool>> m_stopped;
    std::unique_ptr<Timer> m_timer;
};

ManualTimeSource::~ManualTimeSource() {
    // Timers that outlive the source only mark themselves stopped.
    for (auto& [key, entry] : m_due)
        entry->stopped = true;
}

std::unique_ptr<TimeSource::Timer> ManualTimeSource::startTimer(std::int64_t intervalNs,
                                                                std::function<void()> callback,
                                                                TimerRepeat repeat) {
    auto entry = std::make_shared<Entry>();
    // A repeating interval is at least 1 ns, else advance would reschedule it at the same instant
    // forever; a one-shot's negative interval becomes 0, due at once.
    entry->intervalNs = std::max<std::int64_t>(intervalNs, repeat == TimerRepeat::repeating ? 1 : 0);
    entry->repeat = repeat;
    entry->callback = std::move(callback);
    entry->key = {m_nowNs + entry->intervalNs, m_nextOrder++};
    m_due.emplace(entry->key, entry);
    return std::make_unique<ManualTimer>(*this, entry);
}

std::unique_ptr<TimeSource::Timer> ManualTimeSource::startRepeatingOn(SerialQueue& queue, std::int64_t intervalNs,
                                                                      std::function<void()> callback) {
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    auto timer = std::make_unique<QueuedTimer>(queue, stopped);
    timer->setTimer(startTimer(
        intervalNs,
        [&queue, stopped, callback = std::move(callback)] {
            queue.async([stopped, callback] {
                if (!*stopped)
                    callback();
            });
        },
        TimerRepeat::repeating));
    return timer;
}

void ManualTimeSource::remove(const std::shared_ptr<Entry>& entry) {
    auto found = m_due.find(entry->key);
    if (found != m_due.end() && found->second == entry)
        m_due.erase(found);
}

void ManualTimeSource::advance(std::int64_t durationNs) {
    const std::int64_t target = m_nowNs + std::max<std::int64_t>(durationNs, 0);
    // The front is fetched anew on each pass because callbacks may erase or add entries; a timer
    // started by a callback and due by target fires in this same call.
    while (!m_due.empty() && m_due.begin()->first.first <= target) {
        std::shared_ptr<Entry> entry = m_due.begin()->second;
        m_due.erase(m_due.begin());
        // A 10 ns repeating timer started at 0, followed by advance(25), fires with nowNs 10 and
        // then 20, and the clock then rests at 25.
        m_nowNs = entry->key.first;
        if (entry->repeat == TimerRepeat::repeating) {
            entry->key = {entry->key.first + entry->intervalNs, m_nextOrder++};
            m_due.emplace(entry->key, entry);
        } else {
            entry->stopped = true;
        }
        // The callback may stop this or any other timer, or start new ones.
        std::function<void()> callback = entry->callback;
        callback();
    }
    m_nowNs = target;
}

}  // namespace rendivo

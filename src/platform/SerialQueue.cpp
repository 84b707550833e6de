/*
 * Runs one worker thread that takes submitted jobs first in, first out and, when none wait, the
 * repeating job due soonest. The queue's mutex guards the job list, the repeating list, every due
 * time and the stopping flag; each repeating State has its own mutex for its stopped and running
 * flags. A Repeating handle and the queue share the State, so it lives until both have let go.
 */
#include "platform/SerialQueue.h"

#include <pthread.h>

#include <algorithm>
#include <future>

namespace rendivo {

struct SerialQueue::Repeating::State {
    std::function<void()> job;
    std::chrono::nanoseconds interval{1};
    std::thread::id queueThread;
    Clock::time_point due;  // guarded by the queue's mutex

    std::mutex mutex;  // guards the two flags; taken after the queue's, never before
    std::condition_variable idle;
    bool stopped = false;
    bool running = false;
};

void SerialQueue::Repeating::stop() {
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    // From here runRepeating starts no run, and nextRepeating drops the state at the worker's next
    // look.
    m_state->stopped = true;
    // A job stopping its own timer (or dropping its owner) goes on to its end.
    if (std::this_thread::get_id() != m_state->queueThread)
        m_state->idle.wait(lock, [this] { return !m_state->running; });
}

SerialQueue::SerialQueue(QString label) : m_label(std::move(label)) {
    // Started in the body, once every member is built, since run() reads them at once.
    m_thread = std::thread([this] { run(); });
    // Linux thread names hold 15 characters: keep the label's informative tail.
    const QByteArray name = m_label.right(15).toUtf8();
    pthread_setname_np(m_thread.native_handle(), name.constData());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // run() returns only with the job list empty, so every queued job runs before the join;
    // repeating jobs start no further run.
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job) {
    std::promise<void> done;
    auto future = done.get_future();
    // Capturing `done` and `job` by reference holds because future.get() keeps this frame alive
    // until the job has ended; an exception reaches the caller through the future.
    async([&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    future.get();
}

std::unique_ptr<SerialQueue::Repeating> SerialQueue::startRepeating(std::chrono::nanoseconds interval,
                                                                    std::function<void()> job) {
    auto state = std::make_shared<Repeating::State>();
    state->job = std::move(job);
    // At least one nanosecond, so each run moves `due` forward.
    state->interval = std::max(interval, std::chrono::nanoseconds(1));
    state->queueThread = m_thread.get_id();
    {
        std::lock_guard lock(m_mutex);
        state->due = Clock::now() + state->interval;
        m_repeating.push_back(state);
    }
    // Wakes the worker so that it waits for this timer's due time if that is sooner.
    m_wake.notify_one();
    return std::make_unique<Repeating>(state);
}

std::shared_ptr<SerialQueue::Repeating::State> SerialQueue::nextRepeating() {
    std::erase_if(m_repeating, [](const std::shared_ptr<Repeating::State>& state) {
        std::lock_guard lock(state->mutex);
        return state->stopped;
    });
    const auto next = std::min_element(m_repeating.begin(), m_repeating.end(),
                                       [](const auto& a, const auto& b) { return a->due < b->due; });
    return next == m_repeating.end() ? nullptr : *next;
}

void SerialQueue::runRepeating(Repeating::State& state) {
    {
        std::lock_guard lock(state.mutex);
        if (state.stopped)
            return;
        state.running = true;
    }
    state.job();
    {
        std::lock_guard lock(state.mutex);
        state.running = false;
    }
    state.idle.notify_all();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        std::shared_ptr<Repeating::State> repeating;
        {
            std::unique_lock lock(m_mutex);
            // Submitted jobs always win over a due repeating job; a stopping queue returns once
            // they are drained.
            while (!job && !repeating) {
                if (!m_jobs.empty()) {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                } else if (m_stopping) {
                    return;  // stopping and drained
                } else if (std::shared_ptr<Repeating::State> next = nextRepeating(); !next) {
                    m_wake.wait(lock);
                } else if (const Clock::time_point now = Clock::now(); next->due <= now) {
                    // Keeps the cadence when on time and skips missed ticks: interval 10 ms, due
                    // at 100 and now 135 give 110, still past, so 145.
                    next->due += next->interval;
                    if (next->due <= now)
                        next->due = now + next->interval;
                    repeating = std::move(next);
                } else {
                    m_wake.wait_until(lock, next->due);
                }
            }
        }
        // Runs outside the lock, so a job may call async or start a repeating job.
        if (job)
            job();
        else
            runRepeating(*repeating);
    }
}

}  // namespace rendivo

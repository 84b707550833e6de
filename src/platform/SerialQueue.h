#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rendivo {

// One worker thread that runs submitted jobs in order: the stand-in for a
// labelled serial dispatch queue ("com.rendivo.capture.screen"). The thread
// carries the label as its name. Destruction runs the jobs already queued,
// then joins; repeating jobs end with it.
class SerialQueue {
public:
    // A job the queue runs again and again until this is stopped or destroyed.
    class Repeating {
    public:
        struct State;
        explicit Repeating(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        ~Repeating() { stop(); }
        Repeating(const Repeating&) = delete;
        Repeating& operator=(const Repeating&) = delete;

        // No run starts after this returns. A run under way on the queue is
        // waited for, unless this is called from the queue itself.
        void stop();

    private:
        std::shared_ptr<State> m_state;
    };

    explicit SerialQueue(QString label);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }

    void async(std::function<void()> job);
    // Runs `job` on the queue and waits for it. Must not be called from the queue itself.
    void sync(const std::function<void()>& job);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // Runs `job` on the queue every `interval` of the monotonic clock, the
    // first time one interval from now, between the submitted jobs, whatever
    // any other thread is doing. Runs missed while the queue was busy are
    // not made up: the next one is due an interval after the late one.
    std::unique_ptr<Repeating> startRepeating(std::chrono::nanoseconds interval, std::function<void()> job);

private:
    using Clock = std::chrono::steady_clock;

    void run();
    // The repeating job due first, and when; none without one. Drops stopped ones.
    std::shared_ptr<Repeating::State> nextRepeating();
    void runRepeating(Repeating::State& state);

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::shared_ptr<Repeating::State>> m_repeating;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace rendivo

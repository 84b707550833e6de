#include "capture/StateQueue.h"

#include "platform/WorkPools.h"

#include <QThreadPool>

#include <deque>
#include <mutex>

namespace rendivo {

namespace {

QThreadPool& statePool() { return workPool(WorkPool::captureState); }

}  // namespace

struct StateQueue::State {
    QString label;
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    bool draining = false;

    static void drain(const std::shared_ptr<State>& state) {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(state->mutex);
                if (state->jobs.empty()) {
                    state->draining = false;
                    return;
                }
                job = std::move(state->jobs.front());
                state->jobs.pop_front();
            }
            job();
            // The job's captures (possibly the service's last state) go here,
            // on this pool thread.
            job = nullptr;
        }
    }
};

StateQueue::StateQueue(QString label) : m_state(std::make_shared<State>()) { m_state->label = std::move(label); }

// Jobs already posted still run: they hold the state they need.
StateQueue::~StateQueue() = default;

const QString& StateQueue::label() const { return m_state->label; }

void StateQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        if (m_state->draining)
            return;
        m_state->draining = true;
    }
    if (!startOnPool(statePool(), "capture state change", [state = m_state] { State::drain(state); })) {
        // No thread to be had: this one runs them, since a service's start
        // or stop that never ran would keep whoever waits for it waiting.
        State::drain(m_state);
    }
}

}  // namespace rendivo

#pragma once

#include "platform/QueuedFuture.h"

#include <QString>

#include <functional>
#include <memory>

namespace rendivo {

// The one owner of a capture service's state: its start, stop, cancel and
// destruction run here one after the other, in the order they were asked
// for, on threads of a pool of its own (never the GUI thread, never a
// capture queue). Unlike a SerialQueue it has no thread to join, so the
// last job of a service may release the service's state: a destructor posts
// its clean-up and returns at once.
//
// The pool is private so that a job waiting for the encoder can never hold
// up the global pool that coroutines resume through.
class StateQueue {
public:
    explicit StateQueue(QString label);
    ~StateQueue();

    StateQueue(const StateQueue&) = delete;
    StateQueue& operator=(const StateQueue&) = delete;

    const QString& label() const;

    // Runs `job` after every job posted before it.
    void post(std::function<void()> job);

    // Posts `job` and gives its result (or what it threw) as a future that
    // QCoro can await on the GUI thread or a caller can wait for.
    template <class Job>
    auto submit(Job job) -> QFuture<std::invoke_result_t<Job&>> {
        return queuedFuture([this](std::function<void()> run) { post(std::move(run)); }, std::move(job));
    }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace rendivo

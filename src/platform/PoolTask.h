#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace rendivo {

// Runs `job` on a thread of `pool` and resumes the calling coroutine with
// its result on the caller's thread, rethrowing whatever the job threw. Used
// to wait for a worker (a capture queue, a decoder, a probe) without
// blocking the GUI thread. A job that holds its thread for long goes to a
// pool of its own kind (WorkPools.h); the other form uses Qt's shared pool,
// which is for short work.
//
// `job` is taken by reference and moved into the pool task before the first
// suspension, and the running future is a named local: g++ 12 destroys
// coroutine temporaries and owning by-value parameters twice.
template <class Job>
auto runOnPool(QThreadPool& pool, Job&& job) -> QCoro::Task<std::invoke_result_t<std::decay_t<Job>&>> {
    using Result = std::invoke_result_t<std::decay_t<Job>&>;
    constexpr bool isVoid = std::is_void_v<Result>;
    using Value = std::conditional_t<isVoid, bool, Result>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> running = QtConcurrent::run(&pool, [work = std::decay_t<Job>(std::forward<Job>(job))]() mutable -> Outcome {
        try {
            if constexpr (isVoid) {
                work();
                return Outcome{true, nullptr};
            } else {
                return Outcome{work(), nullptr};
            }
        } catch (...) {
            return Outcome{std::nullopt, std::current_exception()};
        }
    });
    Outcome outcome = co_await running;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!isVoid)
        co_return std::move(*outcome.value);
}

template <class Job>
auto runOnPool(Job&& job) -> QCoro::Task<std::invoke_result_t<std::decay_t<Job>&>> {
    // The job is moved into the pool task before the first suspension.
    return runOnPool(*QThreadPool::globalInstance(), std::forward<Job>(job));
}

}  // namespace rendivo

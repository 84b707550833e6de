#pragma once

#include "platform/WorkPools.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace rendivo {

// Runs `job` on a thread of `pool` and gives its result, or what it threw,
// as a future; `name` says what it is (startOnPool). When the pool cannot
// start a thread for it, the job never runs and the future ends at once with
// ThreadUnavailable (WorkPools.h): nobody waits for a result that no thread
// will make.
template <class Job>
auto startJob(QThreadPool& pool, const char* name, Job job) -> QFuture<std::invoke_result_t<Job&>> {
    using Result = std::invoke_result_t<Job&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    // Shared, so that a job that cannot be copied still fits a std::function.
    auto work = std::make_shared<Job>(std::move(job));
    const bool started = startOnPool(pool, name, [promise, work] {
        try {
            if constexpr (std::is_void_v<Result>)
                (*work)();
            else
                promise->addResult((*work)());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    if (!started) {
        promise->setException(std::make_exception_ptr(ThreadUnavailable(pool.objectName())));
        promise->finish();
    }
    return future;
}

// Runs `job` on a thread of `pool` and resumes the calling coroutine with
// its result on the caller's thread, rethrowing whatever the job threw (and
// ThreadUnavailable when no thread could be started for it). Used to wait
// for a worker (a capture queue, a decoder, a probe) without blocking the
// GUI thread. A job that holds its thread for long goes to a pool of its
// own kind (WorkPools.h); the other form uses Qt's shared pool, which is
// for short work.
//
// `job` is taken by reference and moved into the pool task before the first
// suspension, and the running future is a named local: g++ 12 destroys
// coroutine temporaries and owning by-value parameters twice.
template <class Job>
auto runOnPool(QThreadPool& pool, const char* name, Job&& job)
    -> QCoro::Task<std::invoke_result_t<std::decay_t<Job>&>> {
    using Result = std::invoke_result_t<std::decay_t<Job>&>;
    QFuture<Result> running = startJob(pool, name, std::decay_t<Job>(std::forward<Job>(job)));
    if constexpr (std::is_void_v<Result>)
        co_await running;
    else
        co_return co_await running;
}

template <class Job>
auto runOnPool(const char* name, Job&& job) -> QCoro::Task<std::invoke_result_t<std::decay_t<Job>&>> {
    // The job is moved into the pool task before the first suspension.
    return runOnPool(*QThreadPool::globalInstance(), name, std::forward<Job>(job));
}

}  // namespace rendivo

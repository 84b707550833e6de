#pragma once

#include "platform/SerialQueue.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace rendivo {

// Posts `job` through `post` (a serial queue's way of taking work) and gives
// its result, or what it threw, as a future that QCoro awaits on the calling
// thread and a caller off the GUI thread may wait for. The future finishes
// in the queue's order, so an empty job awaits everything posted before it.
template <class Post, class Job>
auto queuedFuture(Post&& post, Job job) -> QFuture<std::invoke_result_t<Job&>> {
    using Result = std::invoke_result_t<Job&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    std::forward<Post>(post)(std::function<void()>([promise, job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                job();
            else
                promise->addResult(job());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    }));
    return future;
}

// `job` on a serial queue, behind every job given to it before.
template <class Job>
auto submitTo(SerialQueue& queue, Job job) -> QFuture<std::invoke_result_t<Job&>> {
    return queuedFuture([&queue](std::function<void()> run) { queue.async(std::move(run)); }, std::move(job));
}

}  // namespace rendivo

#pragma once

#include "platform/MediaSample.h"

#include <QCoreApplication>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <thread>

namespace rendivo::test {

// Polls `condition` every 5 ms until it holds or `timeoutMs` passes; answers
// whether it held. For results that arrive on another thread (a pool
// thread's failure report, a capture queue).
template <class Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Handles the GUI thread's events until `condition` holds or `limit` passes;
// answers whether it held. For results that arrive through the event loop
// (a coroutine resumed by a queued call, a timer).
template <class Condition>
bool processEventsUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The error a coroutine operation throws, or none. QCoro 0.8's waitFor never
// returns for a task that throws, so the error is caught inside a coroutine:
//     const auto error = QCoro::waitFor(failureOf<RendivoError>(service.start()));
template <class E>
QCoro::Task<std::optional<E>> failureOf(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const E& e) {
        co_return e;
    }
    co_return std::nullopt;
}

inline constexpr HostTimeNs kMillisecond = 1'000'000;
inline constexpr HostTimeNs kSecondNs = 1'000'000'000;

}  // namespace rendivo::test

#pragma once

#include "platform/MediaSample.h"

#include <chrono>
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

inline constexpr HostTimeNs kMillisecond = 1'000'000;
inline constexpr HostTimeNs kSecondNs = 1'000'000'000;

}  // namespace rendivo::test

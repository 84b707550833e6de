#pragma once

#include "platform/ProcessReaper.h"

#include <condition_variable>
#include <mutex>

namespace rendivo {

// Collects through waitpid as the system's reaper does, but each collection
// waits until released first, as one that takes seconds does; a collection
// never released never returns. Counts the collections begun and ended.
// Safe to use from any thread.
class FakeProcessReaper : public ProcessReaper {
public:
    void reap(pid_t child) noexcept override;

    // Lets the collections held, and every later one, go on.
    void release();
    int begun() const;
    int ended() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
    int m_begun = 0;
    int m_ended = 0;
};

}  // namespace rendivo

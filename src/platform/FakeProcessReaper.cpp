/*
 * Holds every reap until release is called, counting how many began and how many ended so a test
 * can see a reap waiting. Once released, it hands the child to LinuxProcessReaper.
 */
#include "platform/FakeProcessReaper.h"

#include "platform/LinuxProcessReaper.h"

namespace rendivo {

void FakeProcessReaper::reap(pid_t child) noexcept {
    {
        std::unique_lock lock(m_mutex);
        ++m_begun;
        // Once released, later reaps pass straight through; nothing blocks them again.
        m_released.wait(lock, [this] { return m_free; });
    }
    LinuxProcessReaper().reap(child);
    std::lock_guard lock(m_mutex);
    ++m_ended;
}

void FakeProcessReaper::release() {
    {
        std::lock_guard lock(m_mutex);
        m_free = true;
    }
    m_released.notify_all();
}

int FakeProcessReaper::begun() const {
    std::lock_guard lock(m_mutex);
    return m_begun;
}

int FakeProcessReaper::ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

}  // namespace rendivo

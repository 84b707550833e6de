#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace rendivo::test {

// Blocks every thread of `pool` until released, so that work queued after it
// waits: a job that would otherwise finish before its awaiting coroutine
// suspends (and so be taken over on the spot) stays in flight while the test
// acts.
//
// The held jobs share the semaphore: a job that wakes (or only starts) after
// the HeldPool has gone still finds it, where one waiting on the member of a
// destroyed object could sleep for ever and hang the pool's final wait.
class HeldPool {
public:
    explicit HeldPool(QThreadPool& pool)
        : m_threads(pool.maxThreadCount()), m_release(std::make_shared<QSemaphore>()) {
        for (int i = 0; i < m_threads; ++i)
            pool.start([release = m_release] { release->acquire(); }, 1);
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;
    ~HeldPool() { release(); }
    void release() {
        m_release->release(m_threads - m_released);
        m_released = m_threads;
    }

private:
    int m_threads;
    int m_released = 0;
    std::shared_ptr<QSemaphore> m_release;
};

}  // namespace rendivo::test

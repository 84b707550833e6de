#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace rendivo::test {

// Blocks every thread of `pool` until released, so that work queued after it
// waits: a job that would otherwise finish before its awaiting coroutine
// suspends (and so be taken over on the spot) stays in flight while the test
// acts.
class HeldPool {
public:
    explicit HeldPool(QThreadPool& pool) : m_threads(pool.maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i)
            pool.start([this] { m_release.acquire(); }, 1);
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;
    ~HeldPool() { release(); }
    void release() {
        m_release.release(m_threads - m_released);
        m_released = m_threads;
    }

private:
    int m_threads;
    int m_released = 0;
    QSemaphore m_release;
};

}  // namespace rendivo::test

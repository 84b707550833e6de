#include "platform/WorkPools.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <mutex>

namespace rendivo {

namespace {

constexpr std::array kPools = {WorkPool::libraryScan, WorkPool::transcription, WorkPool::waveform,
                               WorkPool::silenceDetection, WorkPool::captureState,
                               WorkPool::encoderCalibration, WorkPool::handModels, WorkPool::warmUp};

struct PoolShape {
    const char* name;
    int maxThreads;
};

PoolShape shapeOf(WorkPool kind) {
    const int cores = std::max(2, QThread::idealThreadCount());
    switch (kind) {
    case WorkPool::libraryScan:
        // Scans may overlap: one held by slow storage or a long repair never
        // keeps a later one (of another library folder) waiting.
        return {"com.rendivo.pool.library", 4};
    case WorkPool::transcription:
        // A run holds two threads: one analyses, one collects the results.
        return {"com.rendivo.pool.transcription", 8};
    case WorkPool::waveform:
        return {"com.rendivo.pool.waveform", std::max(2, cores / 2)};
    case WorkPool::silenceDetection:
        return {"com.rendivo.pool.silence", 2};
    case WorkPool::captureState:
        // Jobs here wait for devices and encoders; the pool grows instead of
        // letting one service's wait delay another's.
        return {"com.rendivo.capture.state", 64};
    case WorkPool::encoderCalibration:
        // One at a time: two would measure each other's load.
        return {"com.rendivo.pool.calibration", 1};
    case WorkPool::handModels:
        // Loading the hand models and a first analysis to see that they work.
        return {"com.rendivo.pool.handmodels", 1};
    case WorkPool::warmUp:
        // Work done ahead of its first use while the main window opens, on
        // a core the main thread leaves free.
        return {"com.rendivo.pool.warmup", 1};
    }
    return {"com.rendivo.pool", 2};
}

struct Pools {
    std::mutex mutex;
    std::array<QThreadPool*, kPools.size()> pools{};
};

// Never destroyed: a pool's destructor at static destruction would join
// threads after the libraries they use are gone. `waitForWorkPools` is the
// orderly end.
Pools& pools() {
    static auto* all = new Pools;
    return *all;
}

}  // namespace

QThreadPool& workPool(WorkPool kind) {
    Pools& all = pools();
    std::lock_guard lock(all.mutex);
    QThreadPool*& slot = all.pools[static_cast<std::size_t>(kind)];
    if (!slot) {
        const PoolShape shape = shapeOf(kind);
        slot = new QThreadPool;
        slot->setObjectName(QString::fromLatin1(shape.name));
        slot->setMaxThreadCount(shape.maxThreads);
    }
    return *slot;
}

void waitForWorkPools() {
    // A job on one pool may start another on a second (an export waits for a
    // waveform): go round until a whole pass ends with every pool idle.
    for (;;) {
        std::array<QThreadPool*, kPools.size()> current{};
        {
            std::lock_guard lock(pools().mutex);
            current = pools().pools;
        }
        for (QThreadPool* pool : current)
            if (pool)
                pool->waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        const bool idle = std::all_of(current.begin(), current.end(),
                                      [](QThreadPool* pool) { return !pool || pool->activeThreadCount() == 0; });
        if (idle && QThreadPool::globalInstance()->activeThreadCount() == 0)
            return;
    }
}

}  // namespace rendivo

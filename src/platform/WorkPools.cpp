#include "platform/WorkPools.h"

#include "model/LogCategories.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRunnable>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

QThreadPool* makePool(WorkPool kind) {
    const PoolShape shape = shapeOf(kind);
    auto* pool = new QThreadPool;
    pool->setObjectName(QString::fromLatin1(shape.name));
    pool->setMaxThreadCount(shape.maxThreads);
    return pool;
}

struct Pools {
    std::mutex mutex;
    std::array<QThreadPool*, kPools.size()> pools{};
};

// Never destroyed: a pool's destructor at static destruction would join
// threads after the libraries they use are gone. `waitForWorkPools` is the
// orderly end. A pool replaced after a thread did not start is kept too:
// the thread that never started holds a pointer to it.
Pools& pools() {
    static auto* all = new Pools;
    return *all;
}

// Qt's pool does not say when the thread it starts for a job cannot be
// created: it logs this (from the thread that asked, before start()
// returns), counts the thread as busy for ever and never runs the job.
const QLatin1String kThreadCreationError("QThread::start: Thread creation error");

// Set while this thread hands a job to a pool, and whether Qt said meanwhile
// that the thread for it could not be created.
thread_local bool t_handingOver = false;
thread_local bool t_threadNotCreated = false;
// A thread of some pool (ours, or one Qt started for its own work) did not
// start at some time: a pool may hold a job no thread will run.
std::atomic<bool> g_threadNotCreated = false;
std::atomic<QtMessageHandler> g_nextHandler = nullptr;

void watchThreadCreation(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(kThreadCreationError)) {
        g_threadNotCreated = true;
        if (t_handingOver)
            t_threadNotCreated = true;
    }
    if (const QtMessageHandler next = g_nextHandler.load())
        next(type, context, message);
}

// Puts the watch in front of the message handler in place on first use.
// A handler installed later that does not pass messages on hides the
// failure again; the bounded wait of the quit does not depend on it.
void installThreadCreationWatch() {
    static std::once_flag once;
    std::call_once(once, [] { g_nextHandler = qInstallMessageHandler(&watchThreadCreation); });
}

class PoolJob;

// The jobs of startOnPool from their start to their end, so that a quit
// that finds the pools busy can say which jobs held them. One lock, taken
// three times a job (at its hand-over, as it begins and at its end): these
// jobs hold their thread far longer.
struct NamedJobs {
    std::mutex mutex;
    std::vector<const PoolJob*> jobs;
};

NamedJobs& namedJobs() {
    static auto* all = new NamedJobs;  // never destroyed, as the pools
    return *all;
}

// The job of startOnPool as the pool sees it.
class PoolJob final : public QRunnable {
public:
    PoolJob(const QThreadPool& pool, const char* name, std::function<void()> job)
        : m_name(name && *name ? name : "unnamed job"), m_pool(&pool), m_job(std::move(job)) {
        NamedJobs& all = namedJobs();
        std::lock_guard lock(all.mutex);
        all.jobs.push_back(this);
    }
    ~PoolJob() override { forget(); }
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;

    void run() override {
        {
            std::lock_guard lock(namedJobs().mutex);
            m_running.start();
        }
        std::function<void()> job;
        {
            std::lock_guard lock(m_mutex);
            job = std::move(m_job);
        }
        if (job)
            job();
    }
    // The job, for a start that failed: it is never run, and no longer
    // counts as waiting.
    std::function<void()> take() {
        forget();
        std::lock_guard lock(m_mutex);
        return std::exchange(m_job, {});
    }

    // Under NamedJobs::mutex.
    const char* name() const { return m_name; }
    const QThreadPool* pool() const { return m_pool; }
    // Since it began to run; invalid while it waits for a thread.
    const QElapsedTimer& running() const { return m_running; }

private:
    void forget() {
        NamedJobs& all = namedJobs();
        std::lock_guard lock(all.mutex);
        std::erase(all.jobs, this);
    }

    const char* m_name;
    const QThreadPool* m_pool;
    QElapsedTimer m_running;  // guarded by NamedJobs::mutex
    std::mutex m_mutex;
    std::function<void()> m_job;
};

QString poolName(const QThreadPool& pool) {
    return pool.objectName().isEmpty() ? QStringLiteral("the shared pool") : pool.objectName();
}

// Replaces `broken` where it is one of ours; later jobs of its kind go to
// the new pool.
void replacePool(QThreadPool& broken) {
    Pools& all = pools();
    std::lock_guard lock(all.mutex);
    for (std::size_t i = 0; i < kPools.size(); ++i) {
        if (all.pools[i] == &broken) {
            all.pools[i] = makePool(kPools[i]);
            return;
        }
    }
}

bool waitForPool(QThreadPool& pool, const QDeadlineTimer& deadline) {
    if (deadline.isForever()) {
        pool.waitForDone();
        return true;
    }
    return pool.waitForDone(int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max())));
}

bool waitUntil(const QDeadlineTimer& deadline) {
    // A job on one pool may start another on a second (an export waits for a
    // waveform): go round until a whole pass ends with every pool idle.
    for (;;) {
        std::array<QThreadPool*, kPools.size()> current{};
        {
            std::lock_guard lock(pools().mutex);
            current = pools().pools;
        }
        for (QThreadPool* pool : current)
            if (pool && !waitForPool(*pool, deadline))
                return false;
        if (!waitForPool(*QThreadPool::globalInstance(), deadline))
            return false;
        const bool idle = std::all_of(current.begin(), current.end(),
                                      [](QThreadPool* pool) { return !pool || pool->activeThreadCount() == 0; });
        if (idle && QThreadPool::globalInstance()->activeThreadCount() == 0)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

}  // namespace

ThreadUnavailable::ThreadUnavailable(const QString& poolName)
    : Error(QStringLiteral("ThreadUnavailable"), 0,
            QStringLiteral("No thread could be started for the work of %1.").arg(poolName)) {}

QThreadPool& workPool(WorkPool kind) {
    installThreadCreationWatch();
    Pools& all = pools();
    std::lock_guard lock(all.mutex);
    QThreadPool*& slot = all.pools[static_cast<std::size_t>(kind)];
    if (!slot)
        slot = makePool(kind);
    return *slot;
}

bool startOnPool(QThreadPool& pool, const char* name, std::function<void()> job) {
    installThreadCreationWatch();
    // Kept by the thread that did not start, which never runs nor deletes it.
    auto* runnable = new PoolJob(pool, name, std::move(job));
    t_threadNotCreated = false;
    t_handingOver = true;
    pool.start(runnable);
    t_handingOver = false;
    if (!std::exchange(t_threadNotCreated, false))
        return true;
    qCCritical(log::app, "No thread could be started for %s, a job of %s; the job is given up", runnable->name(),
               qUtf8Printable(poolName(pool)));
    replacePool(pool);
    // Its captures (a promise to fail, the caller's data) go now.
    runnable->take();
    return false;
}

void waitForWorkPools() { waitUntil(QDeadlineTimer(QDeadlineTimer::Forever)); }

PoolsWait waitForWorkPools(std::chrono::milliseconds limit) {
    if (!waitUntil(QDeadlineTimer(limit)))
        return PoolsWait::busy;
    return g_threadNotCreated ? PoolsWait::threadMissing : PoolsWait::done;
}

QString busyPoolJobs() {
    std::vector<QThreadPool*> current;
    {
        std::lock_guard lock(pools().mutex);
        for (QThreadPool* pool : pools().pools)
            if (pool)
                current.push_back(pool);
    }
    current.push_back(QThreadPool::globalInstance());
    QStringList parts;
    std::vector<int> namedRunning(current.size(), 0);
    {
        NamedJobs& all = namedJobs();
        std::lock_guard lock(all.mutex);
        for (const PoolJob* job : all.jobs) {
            const auto found = std::find(current.begin(), current.end(), job->pool());
            if (found != current.end() && job->running().isValid())
                ++namedRunning[std::size_t(found - current.begin())];
            // A pool replaced after a failed start is no longer listed (nor
            // one of a caller's own), but its job is still named.
            const QString pool = found != current.end() ? poolName(**found) : QStringLiteral("another pool");
            parts.append(job->running().isValid()
                             ? QStringLiteral("%1 on %2, running for %3 ms")
                                   .arg(QLatin1StringView(job->name()), pool)
                                   .arg(job->running().elapsed())
                             : QStringLiteral("%1 on %2, waiting for a thread").arg(QLatin1StringView(job->name()), pool));
        }
    }
    for (std::size_t i = 0; i < current.size(); ++i) {
        const int others = current[i]->activeThreadCount() - namedRunning[i];
        if (others > 0)
            parts.append(QStringLiteral("%1 job%2 started without a name on %3")
                             .arg(others)
                             .arg(others == 1 ? QString() : QStringLiteral("s"), poolName(*current[i])));
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace rendivo

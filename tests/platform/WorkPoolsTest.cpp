#include "platform/PoolTask.h"
#include "platform/WorkPools.h"
#include "support/AsyncTestSupport.h"
#include "support/HeldPool.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <thread>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

using namespace rendivo;

namespace {

// From here on, every thread this thread asks for is refused as on a
// machine out of address space or threads (pthread_create fails with
// EAGAIN), while the test's other threads start theirs as usual: a seccomp
// filter, which binds only the thread that installs it and those it starts.
// False when the system does not let the thread install one.
bool refuseThreadsOfThisThread() {
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `work` on a thread of its own that can start no thread, and waits for it.
template <class Work>
bool onThreadWithoutThreads(Work work) {
    bool refused = false;
    std::thread([&] {
        refused = refuseThreadsOfThisThread();
        if (refused)
            work();
    }).join();
    return refused;
}

// What a finished task gave.
struct Outcome {
    std::optional<int> value;
    QString errorDomain;
};

// Reads a finished task's outcome; returns at once, as the task has ended.
QCoro::Task<> outcomeOf(QCoro::Task<int>& task, Outcome& outcome) {
    try {
        outcome.value = co_await task;
    } catch (const Error& error) {
        outcome.errorDomain = error.errorDomain();
    }
}

}  // namespace

// A job handed to a pool that cannot get a thread for it never runs: whoever
// awaits it is told at once instead of waiting for ever, and the next job of
// that kind runs on a thread as usual.
TEST(PoolWithoutThreads, AnAwaitedJobFailsAtOnceAndTheNextOneRuns) {
    std::atomic<bool> ran = false;
    std::optional<QCoro::Task<int>> task;
    const bool refused = onThreadWithoutThreads([&] {
        task.emplace(runOnPool(workPool(WorkPool::handModels), "test job", [&ran] {
            ran = true;
            return 7;
        }));
    });
    if (!refused)
        GTEST_SKIP() << "no seccomp filter could be installed";
    ASSERT_TRUE(task->isReady()) << "the awaiting coroutine still waits for a job no thread will run";
    Outcome failed;
    outcomeOf(*task, failed);
    EXPECT_EQ(failed.errorDomain, "ThreadUnavailable");
    EXPECT_FALSE(failed.value);
    EXPECT_FALSE(ran);

    QCoro::Task<int> next = runOnPool(workPool(WorkPool::handModels), "test job", [] { return 8; });
    ASSERT_TRUE(test::processEventsUntil([&] { return next.isReady(); }, std::chrono::milliseconds(60'000)))
        << "the pool of that kind runs nothing more";
    Outcome succeeded;
    outcomeOf(next, succeeded);
    EXPECT_EQ(succeeded.value, 8);
}

// The same for a job whose future a caller waits for off the GUI thread.
TEST(PoolWithoutThreads, AStartedJobsFutureEndsWithTheFailure) {
    QFuture<int> future;
    const bool refused = onThreadWithoutThreads(
        [&] { future = startJob(workPool(WorkPool::silenceDetection), "test job", [] { return 1; }); });
    if (!refused)
        GTEST_SKIP() << "no seccomp filter could be installed";
    ASSERT_TRUE(future.isFinished());
    EXPECT_THROW(future.waitForFinished(), ThreadUnavailable);
}

// A quit that finds the pools busy names what held them: each named job with
// its pool, running or still waiting for a thread, and the jobs started
// without a name counted per pool; nothing once they have all ended.
TEST(WorkPoolsAtQuit, TheBusyWaitNamesTheJobsThatHeldIt) {
    QSemaphore release;
    QSemaphore began;
    ASSERT_TRUE(startOnPool(workPool(WorkPool::handModels), "held measurement", [&] {
        began.release();
        release.acquire();
    }));
    // The pool has one thread: this one waits behind the held job.
    ASSERT_TRUE(startOnPool(workPool(WorkPool::handModels), "queued follower", [] {}));
    std::optional<test::HeldPool> unnamed(std::in_place, workPool(WorkPool::warmUp));
    ASSERT_TRUE(began.tryAcquire(1, 60'000));

    ASSERT_EQ(waitForWorkPools(std::chrono::milliseconds(50)), PoolsWait::busy);
    const QString busy = busyPoolJobs();
    EXPECT_TRUE(busy.contains(QStringLiteral("held measurement on com.rendivo.pool.handmodels, running for ")))
        << qPrintable(busy);
    EXPECT_TRUE(busy.contains(QStringLiteral("queued follower on com.rendivo.pool.handmodels, waiting for a thread")))
        << qPrintable(busy);
    EXPECT_TRUE(busy.contains(QStringLiteral("1 job started without a name on com.rendivo.pool.warmup")))
        << qPrintable(busy);
    // The named job's thread is not counted again as one without a name.
    EXPECT_FALSE(busy.contains(QStringLiteral("without a name on com.rendivo.pool.handmodels"))) << qPrintable(busy);

    release.release();
    unnamed.reset();
    EXPECT_NE(waitForWorkPools(std::chrono::milliseconds(60'000)), PoolsWait::busy);
    EXPECT_EQ(busyPoolJobs(), QString());
}

// The quit's wait for the pools ends within its bound and says whether they
// were done: a job that hangs, or a thread that never started, no longer
// keeps the program from ending. (A suite of its own: the failed start is
// remembered for the process.)
TEST(WorkPoolsAtQuit, TheWaitEndsWithinItsBound) {
    constexpr std::chrono::milliseconds kLimit{500};
    {
        const test::HeldPool hung(workPool(WorkPool::waveform));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(waitForWorkPools(kLimit), PoolsWait::busy) << "a job still runs";
        // Seconds over the bound, where the old wait would never have ended.
        EXPECT_LT(clock.elapsed(), 30'000);
    }
    EXPECT_EQ(waitForWorkPools(std::chrono::milliseconds(60'000)), PoolsWait::done) << "every job has ended";

    // Once a pool could not start a thread, some pool may hold a job that
    // no thread will run: the wait says so, and the quit ends without them.
    const bool refused =
        onThreadWithoutThreads([] { EXPECT_FALSE(startOnPool(workPool(WorkPool::warmUp), "test job", [] {})); });
    if (!refused)
        GTEST_SKIP() << "no seccomp filter could be installed";
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(waitForWorkPools(kLimit), PoolsWait::threadMissing);
    EXPECT_LT(clock.elapsed(), 30'000);
}

// The time sources, the cancel token and the one-shot completion: every
// duration is checked exactly on the manual source; the system source is
// only checked for ending, never for how long it took.

#include "model/Error.h"
#include "model/LogCategories.h"
#include "platform/CancelToken.h"
#include "platform/Completion.h"
#include "platform/DetachedTask.h"
#include "platform/ManualTimeSource.h"
#include "platform/SerialQueue.h"
#include "platform/SystemTimeSource.h"

#include "support/AsyncTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <optional>
#include <vector>

using namespace rendivo;
using rendivo::test::kMillisecond;
using rendivo::test::kSecondNs;

namespace {

// Sleeps on `time` and writes down when it woke.
QCoro::Task<> sleepAndNote(TimeSource& time, std::int64_t durationNs, const CancelToken& token,
                           std::vector<std::pair<std::int64_t, std::int64_t>>& woke) {
    // Each pair noted is the requested duration and the source's time on waking; a cancelled sleep
    // is noted too, since it ends without an error.
    TimeSource* source = &time;
    auto* notes = &woke;
    auto sleeping = source->sleep(durationNs, token);
    co_await sleeping;
    notes->push_back({durationNs, source->nowNs()});
}

// Polls condition, handling events for up to 10 ms per pass and pausing 1 ms between passes;
// returns false once timeoutMs has passed with the condition still false, so a hang fails the test
// instead of stalling it.
bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace

// The source starts at 5 s. The first advance stops 1 ms short of the 650 ms sleep; the second
// passes both, and each wakes at its own due time rather than at the end of the advance: 5.65 s
// and 6 s, leaving the clock at 5 s + 649 ms + 2 s.
TEST(ManualTimeSource, SleepsEndInOrderAtExactlyTheirTimes) {
    ManualTimeSource time(5 * kSecondNs);
    std::vector<std::pair<std::int64_t, std::int64_t>> woke;
    const CancelToken token;
    auto longer = sleepAndNote(time, kSecondNs, token, woke);
    auto shorter = sleepAndNote(time, 650 * kMillisecond, token, woke);

    time.advance(649 * kMillisecond);
    EXPECT_TRUE(woke.empty());
    time.advance(2 * kSecondNs);

    ASSERT_EQ(woke.size(), 2u);
    EXPECT_EQ(woke[0], std::make_pair(650 * kMillisecond, 5 * kSecondNs + 650 * kMillisecond));
    EXPECT_EQ(woke[1], std::make_pair(kSecondNs, 6 * kSecondNs));
    EXPECT_EQ(time.nowNs(), 5 * kSecondNs + 2649 * kMillisecond);
    EXPECT_EQ(time.pendingTimers(), 0);
}

// The cancel wakes the sleep inside cancel() itself, at the current time of 200 ms, and removes
// its timer, so advancing past the original 1 s wakes nothing a second time.
TEST(ManualTimeSource, CancellingASleepEndsItAtOnceWithoutError) {
    ManualTimeSource time;
    std::vector<std::pair<std::int64_t, std::int64_t>> woke;
    const CancelToken token;
    auto sleeping = sleepAndNote(time, kSecondNs, token, woke);

    time.advance(200 * kMillisecond);
    EXPECT_TRUE(woke.empty());
    token.cancel();

    ASSERT_EQ(woke.size(), 1u);
    EXPECT_EQ(woke[0].second, 200 * kMillisecond);
    EXPECT_TRUE(sleeping.isReady());
    EXPECT_EQ(time.pendingTimers(), 0);  // the timer went with the sleep
    time.advance(kSecondNs);
    EXPECT_EQ(woke.size(), 1u);
}

// With the token already cancelled, the sleep ends without any advance and is noted at the
// source's starting time of 0.
TEST(ManualTimeSource, ASleepOnACancelledTokenDoesNotWait) {
    ManualTimeSource time;
    std::vector<std::pair<std::int64_t, std::int64_t>> woke;
    const CancelToken token;
    token.cancel();
    auto sleeping = sleepAndNote(time, kSecondNs, token, woke);
    ASSERT_EQ(woke.size(), 1u);
    EXPECT_EQ(woke[0].second, 0);
}

// Advancing 1 s in one step still fires the 100 ms timer at each of 100, 200 … 1000 ms, with nowNs
// reading the time of that firing.
TEST(ManualTimeSource, RepeatingTimerFiresOncePerIntervalUntilStopped) {
    ManualTimeSource time;
    std::vector<std::int64_t> fired;
    auto timer = time.startRepeating(100 * kMillisecond, [&] { fired.push_back(time.nowNs()); });

    time.advance(kSecondNs);
    ASSERT_EQ(fired.size(), 10u);
    for (size_t i = 0; i < fired.size(); ++i)
        EXPECT_EQ(fired[i], static_cast<std::int64_t>(i + 1) * 100 * kMillisecond);

    timer->stop();
    time.advance(kSecondNs);
    EXPECT_EQ(fired.size(), 10u);
}

// The first timer stops itself from its own callback after firing at 1 s. The 10 s timer is still
// pending when the source is destroyed, and stopping and freeing it afterwards must not reach the
// source.
TEST(ManualTimeSource, ATimerMayStopItselfAndOutliveTheSource) {
    auto time = std::make_unique<ManualTimeSource>();
    int calls = 0;
    std::unique_ptr<TimeSource::Timer> timer;
    timer = time->startRepeating(kSecondNs, [&] {
        ++calls;
        timer->stop();
    });
    auto pending = time->startTimer(10 * kSecondNs, [] {}, TimerRepeat::once);
    time->advance(5 * kSecondNs);
    EXPECT_EQ(calls, 1);
    time.reset();
    pending->stop();  // the source is gone: nothing to do, nothing touched
    pending.reset();
}

// A handler registered through one copy runs when another copy cancels; the second cancel finds
// the flag already set and calls nothing.
TEST(CancelToken, CopiesShareOneFlagAndTheHandlerRunsOnce) {
    const CancelToken token;
    const CancelToken copy = token;
    QObject scope;
    int calls = 0;
    token.onCancelled(&scope, [&] { ++calls; });
    copy.cancel();
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 1);

    // Asked after the fact, the handler runs at once.
    token.onCancelled(&scope, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(CancelToken().isCancelled());
}

namespace {

// The copy shares its state with the caller's completion, as the waiters below show, and lives in
// the coroutine frame for as long as the wait lasts.
QCoro::Task<> awaitInto(const Completion<bool>& completion, std::optional<bool>& result) {
    const Completion<bool> shared = completion;
    auto* out = &result;
    const bool value = co_await shared;
    *out = value;
}

}  // namespace

TEST(Completion, EveryWaiterGetsTheValueAlsoAfterItWasSet) {
    Completion<bool> switched;
    std::optional<bool> first;
    std::optional<bool> second;
    auto a = awaitInto(switched, first);
    auto b = awaitInto(switched, second);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);

    // Both waiters resume inside set(true) itself.
    switched.set(true);
    EXPECT_EQ(first, true);
    EXPECT_EQ(second, true);

    switched.set(false);  // one-shot: ignored
    std::optional<bool> late;
    auto c = awaitInto(switched, late);
    EXPECT_EQ(late, true);
    EXPECT_TRUE(c.isReady());
    EXPECT_EQ(switched.value(), true);
}

// Only a lower bound is checked for the short sleep: the system source may wake late, but never
// before 20 ms.
TEST(SystemTimeSource, SleepsEndAndACancelledSleepEndsEarly) {
    SystemTimeSource time;
    const std::int64_t before = time.nowNs();
    std::vector<std::pair<std::int64_t, std::int64_t>> woke;
    const CancelToken never;
    auto shortSleep = sleepAndNote(time, 20 * kMillisecond, never, woke);
    ASSERT_TRUE(processEventsUntil([&] { return woke.size() == 1; }));
    EXPECT_GE(woke[0].second - before, 20 * kMillisecond);  // never early

    // A sleep far longer than the test may take ends only through its token.
    const CancelToken token;
    auto longSleep = sleepAndNote(time, 3600 * kSecondNs, token, woke);
    // One pass of events must not end the hour-long sleep; only the cancel does, at once and
    // without any further events being processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(woke.size(), 1u);
    token.cancel();
    EXPECT_EQ(woke.size(), 2u);
}

TEST(SystemTimeSource, RepeatingTimerKeepsFiringUntilStopped) {
    SystemTimeSource time;
    int calls = 0;
    auto timer = time.startRepeating(5 * kMillisecond, [&] { ++calls; });
    ASSERT_TRUE(processEventsUntil([&] { return calls >= 3; }));
    timer->stop();
    const int stoppedAt = calls;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, stoppedAt);
}

// Both sources run a queue's timer on the queue's thread, and nothing of it
// after it stopped.
TEST(TimeSource, AQueueTimerRunsOnTheQueueUntilStopped) {
    SerialQueue queue(QStringLiteral("com.rendivo.test.timer"));
    std::atomic<int> calls{0};
    std::atomic<bool> onQueue{true};
    const auto count = [&] {
        onQueue = onQueue && queue.isCurrent();
        ++calls;
    };

    // The system source's runs come while this thread handles no event.
    SystemTimeSource system;
    // This thread only sleeps while it waits, so every run must arrive through the queue's thread;
    // the 10 s bound keeps a dead timer from hanging the test.
    auto timer = system.startRepeatingOn(queue, 2 * kMillisecond, count);
    QElapsedTimer waited;
    waited.start();
    while (calls < 3 && waited.elapsed() < 10'000)
        QThread::msleep(1);
    timer->stop();
    const int stoppedAt = calls;
    EXPECT_GE(stoppedAt, 3);
    // The pause and the empty sync let any run already queued finish, so a count that grows
    // afterwards means the timer ran after stop.
    QThread::msleep(10);
    queue.sync([] {});
    EXPECT_EQ(calls, stoppedAt);

    ManualTimeSource manual;
    calls = 0;
    // Advancing 1 s queues ten runs on the queue, and the sync waits for all of them.
    timer = manual.startRepeatingOn(queue, 100 * kMillisecond, count);
    manual.advance(kSecondNs);
    queue.sync([] {});
    EXPECT_EQ(calls, 10);
    manual.advance(kSecondNs / 2);  // queued, then stopped before its turn
    timer->stop();
    queue.sync([] {});
    // Up to five runs from the half second may already have run before the stop, so the count is
    // at most 10 + 5.
    EXPECT_LE(calls, 15);
    const int manualStoppedAt = calls;
    manual.advance(kSecondNs);
    queue.sync([] {});
    EXPECT_EQ(calls, manualStoppedAt);
    // Every run from both sources found itself on the queue.
    EXPECT_TRUE(onQueue);
}

namespace {

// Throws an Error whose message the logged line must contain, after an await inside the coroutine.
QCoro::Task<> failingStep() {
    co_await QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
    throw Error(QStringLiteral("Test"), 1, QStringLiteral("the scene is gone"));
}

// A Qt message handler is a plain function pointer and cannot capture, so collect reaches the
// test's list through this pointer; while it is null, messages are dropped.
QStringList* s_logged = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (s_logged)
        *s_logged << message;
}

}  // namespace

TEST(RunDetached, AnErrorThatEscapesIsLoggedNotLost) {
    QStringList logged;
    s_logged = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    runDetached(failingStep(), log::recording(), "Scene activation");
    QCoreApplication::processEvents();
    // The previous handler is restored before the assertions, so their own output is not
    // collected.
    qInstallMessageHandler(previous);
    s_logged = nullptr;
    // Exactly one message: the escaped error is logged once, prefixed with the label given to
    // runDetached.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Scene activation failed: "))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("the scene is gone"))) << logged[0].toStdString();
}

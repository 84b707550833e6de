#include "storage/AnnotationSaveQueue.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace rendivo;

namespace {

LiveAnnotationDocument documentOfWidth(double width) {
    LiveAnnotationItem item;
    item.points = {{0.2, 0.2}, {0.4, 0.4}};
    item.t = 1;
    item.width = width;
    LiveAnnotationDocument document;
    document.items.push_back(item);
    return document;
}

// Records each write (the width it carried, the thread it ran on, how many
// ran at once) and holds the first one until released, so that later
// documents find a write running.
struct HeldWrites {
    std::mutex mutex;
    std::condition_variable changed;
    bool firstStarted = false;
    bool released = false;
    int running = 0;
    int mostAtOnce = 0;
    std::vector<double> widths;
    std::vector<std::thread::id> threads;

    AnnotationSaveQueue::Writer writer() {
        return [this](const ProjectPackage&, const LiveAnnotationDocument& document) {
            std::unique_lock lock(mutex);
            mostAtOnce = std::max(mostAtOnce, ++running);
            if (!firstStarted) {
                firstStarted = true;
                changed.notify_all();
                // Bounded, so that a broken queue fails the test instead of hanging it.
                changed.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
            }
            widths.push_back(document.items.front().width);
            threads.push_back(std::this_thread::get_id());
            --running;
        };
    }
    void waitForFirst() {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [this] { return firstStarted; }));
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::vector<double> written() {
        std::lock_guard lock(mutex);
        return widths;
    }
};

struct QueueFixture : ::testing::Test {
    test::TempDir dir;
    ProjectPackage package{dir.path()};
    HeldWrites held;
    QObject context;
    AnnotationSaveQueue queue{held.writer()};
    std::vector<AnnotationSaveOutcome> outcomes;

    void save(double width) {
        queue.save(package, documentOfWidth(width), &context,
                   [this](const AnnotationSaveOutcome& outcome) { outcomes.push_back(outcome); });
    }
};

}  // namespace

// While a write runs, later documents wait in one place: only the last of
// them is written, on the queue's thread, and each write's outcome comes
// back on the caller's thread.
TEST_F(QueueFixture, WhileAWriteRunsOnlyTheLastWaitingDocumentIsWritten) {
    save(1);
    held.waitForFirst();
    for (double width : {2.0, 3.0, 4.0})
        save(width);
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == std::size_t(2); }, 10000));
    EXPECT_EQ(held.written(), (std::vector<double>{1, 4}));
    EXPECT_EQ(outcomes, (std::vector<AnnotationSaveOutcome>{std::nullopt, std::nullopt}));
    for (const std::thread::id thread : held.threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

// A flush (the editor closing, the application quitting) returns once the
// running write and the waiting document are both written.
TEST_F(QueueFixture, FlushReturnsOnceTheWaitingDocumentIsWritten) {
    save(1);
    held.waitForFirst();
    save(2);
    std::vector<double> writtenWhenFlushed;
    std::thread flusher([&] {
        EXPECT_EQ(queue.flush(package), std::nullopt);
        writtenWhenFlushed = held.written();
    });
    held.release();
    flusher.join();
    EXPECT_EQ(writtenWhenFlushed, (std::vector<double>{1, 2}));
    // Nothing waits any more: a second flush writes nothing.
    EXPECT_EQ(queue.flush(package), std::nullopt);
    EXPECT_EQ(held.written().size(), 2u);
}

// The take's final save and the editor never write the file at once, and
// the final save's document is never followed by an older one.
TEST_F(QueueFixture, SaveNowWaitsForTheRunningWriteAndIsNotOverwritten) {
    save(1);
    held.waitForFirst();
    save(2);
    std::thread finalSave([&] { EXPECT_EQ(queue.saveNow(package, documentOfWidth(9)), std::nullopt); });
    held.release();
    finalSave.join();
    EXPECT_EQ(queue.flush(package), std::nullopt);
    const std::vector<double> written = held.written();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front(), 1);
    EXPECT_EQ(written.back(), 9);
    EXPECT_EQ(held.mostAtOnce, 1);
}

// With the real writer: a queue that goes away writes what waits, and a
// failed write comes back as its description and is logged.
TEST(AnnotationSaveQueue, WritesTheFileAndReportsAFailure) {
    test::TempDir dir;
    const ProjectPackage package(dir.path());
    {
        AnnotationSaveQueue queue;
        for (int step = 1; step <= 20; ++step)
            queue.save(package, documentOfWidth(step), nullptr, {});
    }
    const std::optional<LiveAnnotationDocument> read = package.loadAnnotations();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->items.front().width, 20);

    const ProjectPackage missing(dir.filePath(QStringLiteral("missing")));
    AnnotationSaveQueue queue;
    QObject context;
    std::optional<AnnotationSaveOutcome> outcome;
    test::LogCapture log("annotation");
    queue.save(missing, documentOfWidth(0.01), &context,
               [&outcome](const AnnotationSaveOutcome& written) { outcome = written; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    ASSERT_TRUE(*outcome);
    EXPECT_FALSE((*outcome)->isEmpty());
    EXPECT_EQ(queue.flush(missing), *outcome);
    EXPECT_EQ(log.count(QStringLiteral("Could not save annotations")), 1);
}

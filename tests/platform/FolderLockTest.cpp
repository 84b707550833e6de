/*
 * Checks FolderLock::tryLock against a table of setups, each made in a fresh temporary folder at
 * the path "take": a free folder, one held by another lock in this process, one held by a live or
 * by a killed helper process, a link to a folder held elsewhere, a missing path and a plain file.
 * Each case's arrange step may return an owner that the test keeps alive until the try, so the
 * competing holder is still there when it happens. A second test uses a probe lock to show that
 * unlock, a try on another folder, a failed try and destruction each let go of the earlier lock.
 */
#include "platform/FolderLock.h"
#include "support/FolderLockHolder.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

using namespace rendivo;
using Outcome = FolderLock::Outcome;

namespace {

// What is at the locked path and who holds it, made in a fresh folder; the
// returned object (if any) lives until the lock has been tried.
struct LockCase {
    std::string_view name;
    // Returns shared_ptr<void> so either a FolderLock or a FolderLockHolder can be kept alive by
    // the same test body; nullptr when nothing has to outlive the setup.
    std::function<std::shared_ptr<void>(const test::TempDir& dir, const QString& path)> arrange;
    Outcome expected;
};

const LockCase kLockCases[] = {
    {"AFreeFolder", [](const test::TempDir&, const QString& path) { QDir().mkpath(path); return nullptr; },
     Outcome::held},
    {"AnotherLockInThisProcess",
     [](const test::TempDir&, const QString& path) -> std::shared_ptr<void> {
         QDir().mkpath(path);
         auto other = std::make_shared<FolderLock>();
         EXPECT_EQ(other->tryLock(path), Outcome::held);
         return other;
     },
     Outcome::busy},
    {"ALockOfALiveProcess",
     [](const test::TempDir&, const QString& path) -> std::shared_ptr<void> {
         QDir().mkpath(path);
         auto holder = std::make_shared<test::FolderLockHolder>(path);
         EXPECT_TRUE(holder->holding());
         return holder;
     },
     Outcome::busy},
    {"TheLockOfAKilledProcess",
     [](const test::TempDir&, const QString& path) {
         QDir().mkpath(path);
         // The holder is killed while still holding, so the expected held outcome shows that the
         // lock of a process that is gone counts as free.
         test::FolderLockHolder holder(path);
         EXPECT_TRUE(holder.holding());
         holder.kill();
         return nullptr;
     },
     Outcome::held},
    {"ALinkToAFolderLockedElsewhere",
     [](const test::TempDir& dir, const QString& path) -> std::shared_ptr<void> {
         const QString real = dir.filePath("real");
         QDir().mkpath(real);
         // The lock is taken on the real folder and tried through the link at path, so busy means
         // the link is followed to the folder it names.
         QFile::link(real, path);
         auto holder = std::make_shared<test::FolderLockHolder>(real);
         EXPECT_TRUE(holder->holding());
         return holder;
     },
     Outcome::busy},
    {"NoSuchFolder", [](const test::TempDir&, const QString&) { return nullptr; }, Outcome::unavailable},
    {"AFile",
     [](const test::TempDir& dir, const QString&) {
         // Writes a file under the same name the test body tries, so the path exists but is not a
         // folder.
         dir.write("take", "not a folder");
         return nullptr;
     },
     Outcome::unavailable},
};

class FolderLocks : public ::testing::TestWithParam<LockCase> {};

TEST_P(FolderLocks, AnswerWhoHoldsThem) {
    const LockCase& c = GetParam();
    test::TempDir dir;
    const QString path = dir.filePath("take");
    // Kept until the end of the test body, so whatever arrange returned still holds its lock while
    // tryLock runs.
    const std::shared_ptr<void> other = c.arrange(dir, path);
    FolderLock lock;
    EXPECT_EQ(lock.tryLock(path), c.expected);
    EXPECT_EQ(lock.isHeld(), c.expected == Outcome::held);
    // Busy is not an error: only unavailable leaves a message, which is printed if the check
    // fails.
    EXPECT_EQ(lock.error().isEmpty(), c.expected != Outcome::unavailable) << lock.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderLocks, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FolderLock, IsLetGoOfByUnlockAnotherTryAndTheDestruction) {
    test::TempDir dir;
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    QDir().mkpath(first);
    QDir().mkpath(second);
    FolderLock probe;

    auto lock = std::make_unique<FolderLock>();
    ASSERT_EQ(lock->tryLock(first), Outcome::held);
    lock->unlock();
    EXPECT_FALSE(lock->isHeld());
    EXPECT_EQ(probe.tryLock(first), Outcome::held);
    probe.unlock();

    ASSERT_EQ(lock->tryLock(first), Outcome::held);
    ASSERT_EQ(lock->tryLock(second), Outcome::held);
    // Moving to second must free first at once, so the probe gets first but not second.
    EXPECT_EQ(probe.tryLock(first), Outcome::held) << "a lock moved to another folder still held the first";
    probe.unlock();
    EXPECT_EQ(probe.tryLock(second), Outcome::busy);

    EXPECT_EQ(lock->tryLock(dir.filePath("gone")), Outcome::unavailable);
    EXPECT_EQ(probe.tryLock(second), Outcome::held) << "a failed try still held the earlier lock";
    probe.unlock();

    ASSERT_EQ(lock->tryLock(second), Outcome::held);
    // Destroying the lock must free second, which the probe then takes.
    lock.reset();
    EXPECT_EQ(probe.tryLock(second), Outcome::held);
}

}  // namespace

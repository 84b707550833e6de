#include "platform/InstanceLock.h"

#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <functional>
#include <string_view>

namespace rendivo::test {
namespace {

// What is in the settings folder before a lock is asked for there, and
// whether one can then be had.
struct PlaceCase {
    std::string_view name;
    // Prepares `folder` (the settings folder, which may not exist yet).
    std::function<void(const QString& folder)> prepare;
    InstanceLock::State state;
    bool asOtherUser = false;  // needs the superuser
};

QByteArray lockFile(const QString& folder) {
    return QFile::encodeName(QDir(folder).filePath(QLatin1StringView(InstanceLock::kFileName)));
}

const PlaceCase kPlaceCases[] = {
    {"MissingFolderIsMade", [](const QString&) {}, InstanceLock::State::taken},
    {"OpenFileIsNarrowed",
     [](const QString& folder) {
         QDir().mkpath(folder);
         QFile file(QFile::decodeName(lockFile(folder)));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.close();
         ASSERT_EQ(::chmod(lockFile(folder).constData(), 0666), 0);
     },
     InstanceLock::State::taken},
    {"FolderOthersCanWriteTo",
     [](const QString& folder) {
         QDir().mkpath(folder);
         ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
     },
     InstanceLock::State::unavailable},
    {"LinkAtTheFilesName",
     [](const QString& folder) {
         QDir().mkpath(folder);
         ASSERT_EQ(::symlink("/dev/null", lockFile(folder).constData()), 0);
     },
     InstanceLock::State::unavailable},
    {"FolderAtTheFilesName",
     [](const QString& folder) { QDir().mkpath(QFile::decodeName(lockFile(folder))); },
     InstanceLock::State::unavailable},
    {"AnotherUsersFile",
     [](const QString& folder) {
         QDir().mkpath(folder);
         QFile file(QFile::decodeName(lockFile(folder)));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.close();
         ASSERT_TRUE(giveToOtherUser(file.fileName()));
     },
     InstanceLock::State::unavailable, true},
    {"AnotherUsersFolder",
     [](const QString& folder) {
         QDir().mkpath(folder);
         ASSERT_TRUE(giveToOtherUser(folder));
     },
     InstanceLock::State::unavailable, true},
};

class InstanceLockPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// Nothing that is not a file of this user's, in a folder only this user can
// change, decides which instance runs.
TEST_P(InstanceLockPlaceTest, TakenOnlyInAFileOfTheUsersOwn) {
    const PlaceCase& row = GetParam();
    if (row.asOtherUser && !whyNoOtherUser().isEmpty())
        GTEST_SKIP() << whyNoOtherUser().toStdString();
    const TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/Rendivo"));
    row.prepare(folder);
    InstanceLock lock(folder);
    EXPECT_EQ(lock.tryTake(), row.state) << lock.error().toStdString();
    EXPECT_EQ(lock.error().isEmpty(), row.state != InstanceLock::State::unavailable) << lock.error().toStdString();
    if (row.state == InstanceLock::State::taken) {
        struct stat status {};
        ASSERT_EQ(::lstat(lockFile(folder).constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u) << std::oct << status.st_mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, InstanceLockPlaceTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

class InstanceLockTest : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = dir.filePath(QStringLiteral("Rendivo"));
};

// One holder at a time, also within one process; the record goes with it.
TEST_F(InstanceLockTest, OneHolderAndItsRecord) {
    InstanceLock first(folder);
    InstanceLock second(folder);
    ASSERT_EQ(first.tryTake(), InstanceLock::State::taken);
    EXPECT_EQ(first.tryTake(), InstanceLock::State::taken);
    EXPECT_EQ(second.tryTake(), InstanceLock::State::held);
    EXPECT_FALSE(second.readHolder()) << "no record written yet";
    EXPECT_FALSE(second.publish({::getpid(), QStringLiteral("x"), true, {}})) << "not its lock";

    const InstanceLock::Holder holder{::getpid(), QStringLiteral("/usr/bin/rendivo"), true,
                                      {QStringLiteral("@rendivo-0-1"), QStringLiteral("/run/user/0/Rendivo-0"),
                                       QStringLiteral("/bad\nname")}};
    ASSERT_TRUE(first.publish(holder));
    const std::optional<InstanceLock::Holder> read = second.readHolder();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pid, holder.pid);
    EXPECT_EQ(read->program, holder.program);
    EXPECT_TRUE(read->listening);
    EXPECT_EQ(read->addresses, holder.addresses.mid(0, 2)) << "an address with a line break is left out";

    first.release();
    EXPECT_FALSE(second.readHolder()) << "the record goes with the lock";
    EXPECT_EQ(second.tryTake(), InstanceLock::State::taken);
    EXPECT_EQ(first.tryTake(), InstanceLock::State::held);
}

// A lock file that is a second name of another file of the user's (a hard
// link) is not used: that file keeps its text and mode, whether it was
// linked before the first launch or in place of a lock file since.
TEST_F(InstanceLockTest, SecondNameOfAnotherFileIsLeftAlone) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray other = QFile::encodeName(dir.filePath(QStringLiteral("notes.txt")));
    QFile notes(QFile::decodeName(other));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("the user's own text\n");
    notes.close();
    ASSERT_EQ(::chmod(other.constData(), 0644), 0);
    ASSERT_EQ(::link(other.constData(), lockFile(folder).constData()), 0);

    InstanceLock lock(folder);
    EXPECT_EQ(lock.tryTake(), InstanceLock::State::unavailable);
    EXPECT_TRUE(lock.error().contains(QStringLiteral("second name"))) << lock.error().toStdString();
    EXPECT_FALSE(lock.publish({::getpid(), QStringLiteral("x"), true, {}}));
    lock.release();

    struct stat status {};
    ASSERT_EQ(::stat(other.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << std::oct << status.st_mode;
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "the user's own text\n");
}

// The kernel lets the lock go with its holder, however it ends; the record
// a killed holder leaves names a process that is gone, and is not taken for
// the next holder's.
TEST_F(InstanceLockTest, KilledHolderLeavesTheLockFree) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray file = lockFile(folder);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Forked from a process with threads: system calls only, until killed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
        (void)::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(byte, 1);
    // The record it would have written.
    QFile record(QFile::decodeName(file));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("pid " + QByteArray::number(child) + "\nprogram child\nstate listening\nsocket @x\nend\n");
    record.close();

    InstanceLock lock(folder);
    EXPECT_EQ(lock.tryTake(), InstanceLock::State::held);
    const std::optional<InstanceLock::Holder> holder = lock.readHolder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, child);
    EXPECT_EQ(holder->addresses, QStringList{QStringLiteral("@x")});

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(lock.readHolder()) << "its process is gone";
    EXPECT_EQ(lock.tryTake(), InstanceLock::State::taken);
}

}  // namespace
}  // namespace rendivo::test

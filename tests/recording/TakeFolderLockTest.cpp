// The lock a take holds on its folder, so that another process's library
// scan never takes the live take for an interrupted one: held from the
// folder's first record through the whole take, let go of on every way a
// take ends (a stop, a stop whose final save fails, a take that saved
// nothing, an abandoned start), so that a later scan recovers what is left.

#include "TakeHarness.h"

#include "model/FaultInjection.h"
#include "platform/FakeTrackTimingReader.h"
#include "platform/FolderLock.h"
#include "storage/ProjectRecovery.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string_view>

using namespace rendivo;
using rendivo::test::TakeHarness;

namespace {

using rendivo::test::kSecondNs;

// How many of this process's descriptors are open on `folder`, removed or not.
int descriptorsOn(const QString& canonicalFolder) {
    const QByteArray folder = QFile::encodeName(canonicalFolder);
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length =
            ::readlink(QFile::encodeName(descriptors.filePath(name)).constData(), target, sizeof target);
        if (length <= 0)
            continue;
        const QByteArray text(target, length);
        count += text == folder || text == folder + " (deleted)";
    }
    return count;
}

QByteArray readRecord(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("project.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A library scan as another process of the user makes it: nothing is this
// process's active take.
ProjectStore::ScanResult scanAsAnotherProcess(TakeHarness& take) {
    FakeTrackTimingReader timing;
    return ProjectStore::scanProjects(take.parts.store().projectsDirectory(), std::optional<QUuid>{}, timing,
                                      defaultProjectFileWriter());
}

struct TakeEndCase {
    std::string_view name;
    bool screenIdle;      // the screen delivers no frame
    bool recordsFirst;    // else ends from the countdown
    std::function<void(TakeHarness&)> end;
    // What "project.json" says once the take has ended; empty: the folder is gone.
    const char* finalStatus;
};

void stopTake(TakeHarness& take) {
    QCoro::Task<> stopping = take.coordinator->stop();
    ASSERT_TRUE(take.pumpUntil([&] { return stopping.isReady(); }));
}

const TakeEndCase kTakeEndCases[] = {
    {"Stop", false, true, stopTake, "ready"},
    {"StopWhoseFinalSaveFails", false, true,
     [](TakeHarness& take) {
         take.parts.storeWriter = [](const QString&, const QByteArray&) {
             throw FaultInjection::InjectedError(FaultInjection::Point::projectWrite);
         };
         stopTake(take);
         take.parts.storeWriter = {};
     },
     "recording"},
    {"StopOfATakeThatSavedNothing", true, true, stopTake, "failed"},
    {"CancelDuringTheCountdown", false, false, [](TakeHarness& take) { take.coordinator->cancelCountdown(); }, ""},
    {"ScreenStartFails", false, false,
     [](TakeHarness& take) {
         take.parts.screen.setStartFailure(Error(QStringLiteral("XcbScreenStream"), 3, QStringLiteral("no shm")));
         take.advance(kSecondNs);
         take.advance(kSecondNs);
     },
     ""},
};

class TakeFolderLock : public ::testing::TestWithParam<TakeEndCase> {};

TEST_P(TakeFolderLock, IsHeldThroughTheTakeAndLetGoOfAtItsEnd) {
    const TakeEndCase& c = GetParam();
    TakeHarness take;
    if (c.screenIdle)
        take.parts.screen.setIdleEvery(1);
    if (c.recordsFirst) {
        ASSERT_TRUE(take.startRecording());
        if (!c.screenIdle) {
            ASSERT_TRUE(take.pumpUntil([&] { return !take.parts.writers->appendedTimes().empty(); }));
        }
        take.coordinator->checkpoint();
    } else {
        take.start();
        ASSERT_TRUE(take.coordinator->state().is(RecordingState::Case::countdown));
    }
    const QString folder = take.projectFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString canonical = QFileInfo(folder).canonicalFilePath();

    FolderLock probe;
    EXPECT_EQ(probe.tryLock(folder), FolderLock::Outcome::busy);
    EXPECT_EQ(descriptorsOn(canonical), 1);
    const QByteArray record = readRecord(folder);
    ASSERT_FALSE(record.isEmpty());
    const ProjectStore::ScanResult during = scanAsAnotherProcess(take);
    EXPECT_TRUE(during.recoveries.empty());
    ASSERT_EQ(during.entries.size(), 1u);
    EXPECT_EQ(during.entries[0].project.status, RecordingProject::Status::recording);
    EXPECT_EQ(readRecord(folder), record)
        << "another process's scan rewrote the live take";

    c.end(take);
    ASSERT_TRUE(take.pumpUntil([&] { return take.coordinator->state().is(RecordingState::Case::idle); }));
    take.pumpUntil([&] { return !take.running || take.running->isReady(); });

    EXPECT_EQ(descriptorsOn(canonical), 0);
    if (!*c.finalStatus) {
        EXPECT_FALSE(QFileInfo::exists(folder));
        return;
    }
    EXPECT_EQ(TakeHarness::readProject(folder).value(QStringLiteral("status")).toString(),
              QLatin1String(c.finalStatus));
    EXPECT_EQ(probe.tryLock(folder), FolderLock::Outcome::held);
    probe.unlock();
    // A record the final save could not replace is recovered by the next scan.
    const ProjectStore::ScanResult after = scanAsAnotherProcess(take);
    EXPECT_EQ(after.recoveries.size(), QLatin1String(c.finalStatus) == QLatin1String("recording") ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, TakeFolderLock, ::testing::ValuesIn(kTakeEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#include "platform/EncoderCalibrationProcess.h"

#include "model/Error.h"
#include "platform/CalibrationScratch.h"
#include "platform/EncoderCalibration.h"
#include "support/AsyncTestSupport.h"
#include "support/ClaimingProcess.h"
#include "support/HeldOwnThread.h"
#include "support/MeasuringProcesses.h"
#include "support/ReturningOrphans.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

using namespace rendivo;
using rendivo::test::ClaimingProcess;

namespace {

MovieWriter::VideoTrack processTrack(int width, int height) {
    MovieWriter::VideoTrack track;
    track.width = width;
    track.height = height;
    track.codec = VideoCodec::H264;
    track.bitrateBps = 1'000'000;
    return track;
}

// The measuring process ends in each of the ways it can: with a figure, with
// the encoder's refusal, killed at once in the middle of a measurement of
// many frames, or destroyed while it measures. It is never a child of this
// process, nor is anything it leaves behind (the program that starts it is
// collected as it starts); each time it ends, and the scratch folder it was
// given is empty again by the time result() or the destruction returns,
// its file removed even when it was killed.
struct ProcessCase {
    std::string_view name;
    int width;
    int height;
    int frames;
    enum class End { result, killedThenResult, destroyed } end;
    enum class Expect { figure, error, stopped, nothing } expected;
};

const ProcessCase kProcessCases[] = {
    {"Measures", 96, 64, 8, ProcessCase::End::result, ProcessCase::Expect::figure},
    {"SettingsNoEncoderTakes", 8, 8, 4, ProcessCase::End::result, ProcessCase::Expect::error},
    {"KilledWhileEncoding", 640, 360, 100'000, ProcessCase::End::killedThenResult, ProcessCase::Expect::stopped},
    {"DestroyedWhileEncoding", 640, 360, 100'000, ProcessCase::End::destroyed, ProcessCase::Expect::nothing},
};

class MeasuringProcess : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(MeasuringProcess, EndsLeavingNoFileAndNoChild) {
    const ProcessCase& c = GetParam();
    QTemporaryDir dir;
    const auto folderEmpty = [&] { return QDir(dir.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries); };
    const std::set<pid_t> before = test::childProcesses();
    std::optional<EncoderCalibrationProcess> process(std::in_place, processTrack(c.width, c.height), dir.path(),
                                                     c.frames, 0);
    EXPECT_EQ(test::childProcesses(), before) << "a child of this process is left from the start";
    std::optional<test::ProcessWatch> helper;
    if (c.end != ProcessCase::End::result) {
        // Its scratch file is being written (the folder's lock file is
        // there from the start).
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QDir scratch(dir.path());
                for (const QString& folder : scratch.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    if (!QDir(scratch.filePath(folder)).entryList({QStringLiteral("*.mov")}, QDir::Files).isEmpty())
                        return true;
                return false;
            },
            60'000));
        const std::set<pid_t> measuring = test::measuringProcessesOf();
        ASSERT_EQ(measuring.size(), 1u) << "the measuring process is not found";
        EXPECT_FALSE(test::isOwnChild(*measuring.begin())) << "the measuring process is a child of this one";
        helper.emplace(*measuring.begin());
    }
    if (c.end == ProcessCase::End::killedThenResult)
        process->kill();
    switch (c.expected) {
    case ProcessCase::Expect::figure: {
        const double cost = process->result();
        EXPECT_TRUE(std::isfinite(cost));
        EXPECT_GT(cost, 0.0);
        break;
    }
    case ProcessCase::Expect::error: EXPECT_THROW(process->result(), Error); break;
    case ProcessCase::Expect::stopped: EXPECT_THROW(process->result(), EncoderCalibration::Stopped); break;
    case ProcessCase::Expect::nothing: break;
    }
    if (c.end != ProcessCase::End::destroyed) {
        EXPECT_TRUE(folderEmpty()) << "result() leaves the scratch folder";
    }
    process.reset();
    EXPECT_TRUE(folderEmpty());
    if (helper) {
        EXPECT_TRUE(helper->ended(60'000)) << "the measuring process outlives its end";
    }
    EXPECT_TRUE(test::measuringProcessesOf().empty());
    EXPECT_EQ(test::childProcesses(), before) << "a child of this process is left";
}

INSTANTIATE_TEST_SUITE_P(Table, MeasuringProcess, ::testing::ValuesIn(kProcessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program killed (SIGKILL) while its measuring process measures, here for
// far longer than the test waits: the measuring process, not its child,
// ends all the same, since its lifeline has closed with the program.
TEST(MeasuringProcessLifeline, EndsWithTheProgramThatStartedIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program killed runs this test again from its start: its own
    // folder is made in this one, which TMPDIR names then.
    QTemporaryDir dir;
    const test::ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(dir.path()));
    const QString pidFile = QStringLiteral("helper.pid");
    const auto measureThenDie = [&] {
        EncoderCalibrationProcess process(processTrack(640, 360), dir.path(), 100'000, 0);
        const bool encoding = test::waitUntil(
            [&] {
                return QDirIterator(dir.path(), {QStringLiteral("*.mov")}, QDir::Files, QDirIterator::Subdirectories)
                    .hasNext();
            },
            60'000);
        const std::set<pid_t> measuring = test::measuringProcessesOf();
        QFile helper(QDir(dir.path()).filePath(pidFile));
        if (!encoding || measuring.size() != 1 || test::isOwnChild(*measuring.begin()) ||
            !helper.open(QIODevice::WriteOnly) || helper.write(QByteArray::number(*measuring.begin())) <= 0)
            std::_Exit(2);
        helper.close();
        ::kill(getpid(), SIGKILL);
        for (;;)
            pause();
    };
    EXPECT_EXIT(measureThenDie(), ::testing::KilledBySignal(SIGKILL), "");
    QDirIterator found(dir.path(), {pidFile}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(found.hasNext()) << "the killed program named no measuring process";
    QFile named(found.next());
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    const pid_t measuring = pid_t(named.readAll().trimmed().toInt());
    ASSERT_GT(measuring, 0);
    const test::ProcessWatch helper(measuring);
    EXPECT_TRUE(helper.ended(60'000) || !test::runsMeasuringProgram(measuring))
        << "the measuring process outlives the program that started it";
}

// Where orphans come back to this program (process 1 of its PID namespace,
// or a child subreaper, as here), the measuring process is this program's
// child once the program that started it has ended: it is collected soon
// after it has died, whether it measured to the end, was killed (its owner
// still there, as through a take, with no next measurement to come) or was
// destroyed. Nothing else is collected: a child whose status its starter
// has not read yet keeps it.
struct ReturningCase {
    std::string_view name;
    int width;
    int height;
    int frames;
    enum class End { result, killedThenResult, destroyed } end;
};

const ReturningCase kReturningCases[] = {
    {"Measured", 96, 64, 8, ReturningCase::End::result},
    {"KilledItsOwnerLeft", 640, 360, 100'000, ReturningCase::End::killedThenResult},
    {"Destroyed", 640, 360, 100'000, ReturningCase::End::destroyed},
};

class MeasuringProcessComingBack : public ::testing::TestWithParam<ReturningCase> {};

TEST_P(MeasuringProcessComingBack, IsCollectedOnceDeadAndNothingElseIs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ReturningCase& c = GetParam();
    QTemporaryDir dir;
    // In a child of the test's, which alone becomes a child subreaper.
    const auto measureWhereOrphansComeBack = [&] {
        const auto fail = test::failReturningOrphans;
        test::ReturningOrphans orphans;
        if (const std::string problem = orphans.start(); !problem.empty())
            fail(problem);
        std::optional<EncoderCalibrationProcess> process(std::in_place, processTrack(c.width, c.height), dir.path(),
                                                         c.frames, 0);
        if (c.end != ReturningCase::End::result) {
            const bool encoding = test::waitUntil(
                [&] {
                    return QDirIterator(dir.path(), {QStringLiteral("*.mov")}, QDir::Files,
                                        QDirIterator::Subdirectories)
                        .hasNext();
                },
                60'000);
            const std::set<pid_t> measuring = test::measuringProcessesOf();
            if (!encoding || measuring.size() != 1 || !test::isOwnChild(*measuring.begin()))
                fail("the measuring process has not come back to this process");
        }
        switch (c.end) {
        case ReturningCase::End::result:
            if (!(process->result() > 0))
                fail("no figure");
            break;
        case ReturningCase::End::killedThenResult:
            process->kill();
            try {
                process->result();
                fail("a figure after the kill");
            } catch (const EncoderCalibration::Stopped&) {
            }
            break;
        case ReturningCase::End::destroyed: process.reset(); break;
        }
        if (const std::string problem = orphans.leftBehind(30'000); !problem.empty())
            fail(problem);
        std::_Exit(0);
    };
    EXPECT_EXIT(measureWhereOrphansComeBack(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Table, MeasuringProcessComingBack, ::testing::ValuesIn(kReturningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The helper started by hand, not by EncoderCalibrationProcess, has no
// lifeline (or something else in its place) and would outlive whatever
// started it: it ends at once, saying why, and measures nothing.
struct ByHandCase {
    std::string_view name;
    bool fileForLifeline;  // otherwise nothing there
};

const ByHandCase kByHandCases[] = {
    {"NothingForLifeline", false},
    {"FileForLifeline", true},
};

class MeasuringProcessByHand : public ::testing::TestWithParam<ByHandCase> {};

TEST_P(MeasuringProcessByHand, EndsAtOnceSayingWhy) {
    const ByHandCase& c = GetParam();
    QTemporaryDir dir;
    QProcess helper;
    helper.setProgram(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath() + u'/' +
                      QLatin1StringView(EncoderCalibrationProcess::kProgram));
    helper.setArguments({QStringLiteral("0"), QStringLiteral("h264"), QStringLiteral("96"), QStringLiteral("64"),
                         QStringLiteral("30"), QStringLiteral("1000000"), QStringLiteral("60"), QStringLiteral("8"),
                         dir.path()});
    const bool file = c.fileForLifeline;
    helper.setChildProcessModifier([file] {
        const int lifeline = 3;
        if (!file) {
            close(lifeline);
            return;
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != lifeline) {
            dup2(null, lifeline);
            close(null);
        }
    });
    helper.start();
    ASSERT_TRUE(helper.waitForFinished(60'000)) << "the helper started by hand goes on";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 2);
    EXPECT_TRUE(helper.readAllStandardError().contains("started by another program than Rendivo"));
    EXPECT_TRUE(helper.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));
}

INSTANTIATE_TEST_SUITE_P(Table, MeasuringProcessByHand, ::testing::ValuesIn(kByHandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A start in a folder that is not there fails with an Error, and starts
// nothing.
TEST(MeasuringProcessStart, FailsInAFolderThatIsNotThere) {
    QTemporaryDir dir;
    const std::set<pid_t> before = test::childProcesses();
    EXPECT_THROW(EncoderCalibrationProcess(processTrack(96, 64), dir.filePath(QStringLiteral("gone")), 8, 0), Error);
    EXPECT_EQ(test::childProcesses(), before);
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System | QDir::Hidden));
}

// Every path under `folder`, relative to it, links not followed.
QStringList treeOf(const QString& folder) {
    QStringList paths;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(root.relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

// Marks `path` (itself, not what a link points at) as changed an hour ago.
bool makeOld(const QString& path) {
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A start of a measurement removes from its parent folder the scratch
// folders whose owners are gone (a killed one's, and one older than the
// lock, that nothing has changed for long), and leaves everything else as
// it was: a live owner's folder and its movie, whether the owner is another
// process or this one, a folder just being made, another user's folder, a
// folder elsewhere that an entry links to, and entries that are not scratch
// folders. The abandoned-looking ones (lock free, nothing changed for an
// hour) are kept only by the rule the row names.
enum class Leftover {
    killedOwner,
    killedOwnerLinkingElsewhere,
    unclaimedOld,
    liveOwnerProcess,
    liveOwnMeasurement,
    unclaimedFresh,
    anotherUsers,
    anotherName,
    linkToAbandoned,
    plainFile,
    namedPipe,
};

struct LeftoverCase {
    std::string_view name;
    Leftover leftover;
    bool removed;
};

const LeftoverCase kLeftoverCases[] = {
    {"KilledOwnersFolderGoes", Leftover::killedOwner, true},
    {"KilledOwnersLinkGoesNotWhatItLinksTo", Leftover::killedOwnerLinkingElsewhere, true},
    {"UnclaimedAndOldGoes", Leftover::unclaimedOld, true},
    {"LiveOwnerProcessKeepsIts", Leftover::liveOwnerProcess, false},
    {"LiveOwnMeasurementKeepsIts", Leftover::liveOwnMeasurement, false},
    {"UnclaimedButFreshStays", Leftover::unclaimedFresh, false},
    {"AnotherUsersStays", Leftover::anotherUsers, false},
    {"AnotherNameStays", Leftover::anotherName, false},
    {"LinkWithThePrefixStays", Leftover::linkToAbandoned, false},
    {"PlainFileWithThePrefixStays", Leftover::plainFile, false},
    {"NamedPipeWithThePrefixStays", Leftover::namedPipe, false},
};

class StartAmongLeftovers : public ::testing::TestWithParam<LeftoverCase> {
protected:
    // A scratch folder in `in` whose owner was killed, nothing in it changed
    // for an hour; empty when it could not be made.
    static QString abandonedFolder(const QString& in) {
        ClaimingProcess owner(in);
        owner.kill();
        return makeOld(owner.folder()) ? owner.folder() : QString();
    }

    // Makes the row's entry in m_parent; answers its name there.
    QString makeLeftover(Leftover leftover) {
        const QDir parent(m_parent.path());
        const QString prefix = QString::fromLatin1(CalibrationScratch::kPrefix);
        switch (leftover) {
        case Leftover::killedOwner:
        case Leftover::killedOwnerLinkingElsewhere: {
            ClaimingProcess owner(parent.path());
            owner.kill();
            if (leftover == Leftover::killedOwnerLinkingElsewhere &&
                !QFile::link(m_elsewhere.path(), QDir(owner.folder()).filePath(QStringLiteral("elsewhere"))))
                return {};
            return parent.relativeFilePath(owner.folder());
        }
        case Leftover::unclaimedOld:
        case Leftover::unclaimedFresh: {
            const QString name = prefix + QStringLiteral("Ab12Cd");
            QFile movie(parent.filePath(name + QStringLiteral("/calibration-0.mov")));
            if (!parent.mkdir(name) || !movie.open(QIODevice::WriteOnly) || movie.write(QByteArray(4096, '\0')) != 4096)
                return {};
            movie.close();
            return leftover == Leftover::unclaimedFresh || makeOld(parent.filePath(name)) ? name : QString();
        }
        case Leftover::liveOwnerProcess:
            m_liveOwner.emplace(parent.path());
            return parent.relativeFilePath(m_liveOwner->folder());
        case Leftover::liveOwnMeasurement: {
            m_liveMeasurement.emplace(processTrack(640, 360), parent.path(), 100'000, 0);
            // Its movie is being written: the folder's listing holds still.
            QString folder;
            test::waitUntil(
                [&] {
                    for (const QString& path : treeOf(parent.path()))
                        if (path.endsWith(QStringLiteral(".mov")))
                            folder = path.section(u'/', 0, 0);
                    return !folder.isEmpty();
                },
                60'000);
            return folder;
        }
        case Leftover::anotherUsers: {
            const QString folder = abandonedFolder(parent.path());
            const QByteArray path = QFile::encodeName(folder);
            const QByteArray lock =
                QFile::encodeName(QDir(folder).filePath(QLatin1StringView(CalibrationScratch::kLockName)));
            // Only the superuser can give a folder away.
            if (folder.isEmpty() || lchown(lock.constData(), 65534, 65534) != 0 ||
                lchown(path.constData(), 65534, 65534) != 0 || !makeOld(folder))
                return {};
            return parent.relativeFilePath(folder);
        }
        case Leftover::anotherName: {
            const QString folder = abandonedFolder(m_elsewhere.path());
            const QString name = QStringLiteral("rendivo-measurement-Ab12Cd");
            return !folder.isEmpty() && QDir().rename(folder, parent.filePath(name)) && makeOld(parent.filePath(name))
                       ? name
                       : QString();
        }
        case Leftover::linkToAbandoned: {
            const QString folder = abandonedFolder(m_elsewhere.path());
            const QString name = prefix + QStringLiteral("link");
            return !folder.isEmpty() && QFile::link(folder, parent.filePath(name)) && makeOld(parent.filePath(name))
                       ? name
                       : QString();
        }
        case Leftover::plainFile: {
            const QString name = prefix + QStringLiteral("file");
            QFile file(parent.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write("kept") != 4)
                return {};
            file.close();
            return makeOld(parent.filePath(name)) ? name : QString();
        }
        case Leftover::namedPipe: {
            const QString name = prefix + QStringLiteral("pipe");
            return mkfifo(QFile::encodeName(parent.filePath(name)).constData(), 0600) == 0 &&
                           makeOld(parent.filePath(name))
                       ? name
                       : QString();
        }
        }
        return {};
    }

    QTemporaryDir m_parent;
    QTemporaryDir m_elsewhere;  // outside the parent; a link may point here
    std::optional<ClaimingProcess> m_liveOwner;
    std::optional<EncoderCalibrationProcess> m_liveMeasurement;
};

TEST_P(StartAmongLeftovers, RemovesOnlyFoldersWhoseOwnersAreGone) {
    const LeftoverCase& c = GetParam();
    QFile kept(m_elsewhere.filePath(QStringLiteral("kept.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
    kept.close();
    const QString leftover = makeLeftover(c.leftover);
    if (leftover.isEmpty() && c.leftover == Leftover::anotherUsers && geteuid() != 0)
        GTEST_SKIP() << "only the superuser can make a folder that another user owns";
    ASSERT_FALSE(leftover.isEmpty()) << "the leftover could not be made";
    const QStringList before = treeOf(m_parent.path());
    const QStringList elsewhereBefore = treeOf(m_elsewhere.path());
    ASSERT_TRUE(before.contains(leftover));

    {
        EncoderCalibrationProcess process(processTrack(96, 64), m_parent.path(), 8, 0);
        EXPECT_GT(process.result(), 0.0);
    }

    QStringList expected = before;
    if (c.removed)
        expected.removeIf([&](const QString& path) { return path == leftover || path.startsWith(leftover + u'/'); });
    EXPECT_EQ(treeOf(m_parent.path()), expected);
    EXPECT_EQ(treeOf(m_elsewhere.path()), elsewhereBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, StartAmongLeftovers, ::testing::ValuesIn(kLeftoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

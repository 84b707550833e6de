// The built application in a session without XDG_RUNTIME_DIR (started by su,
// ssh -X or a bare startx): its single-instance socket goes in a folder of
// the user's own in the temporary folder, whatever another local user made
// there first, launches find each other whatever their folders, and nothing
// is made at the root of the file system.
#include "RunningApp.h"

#include "support/OtherUser.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <string_view>

namespace rendivo::test {
namespace {

QString userName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

class SharedTemporaryFolderAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = app.open(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        app.removeEnvironment(QStringLiteral("XDG_RUNTIME_DIR"));
    }

    static void expectCleanExit(QProcess& run) {
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
    }

    RunningApp app;
};

// A temporary folder of the test's standing in for /tmp: sticky and open
// to everyone (the test's own folder above it lets others pass through).
struct SharedFolderTest : SharedTemporaryFolderAppTest, ::testing::WithParamInterface<bool> {
    void SetUp() override {
        SharedTemporaryFolderAppTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        app.setEnvironment(QStringLiteral("TMPDIR"), shared);
    }

    TempDir dir;
    QString shared = dir.filePath(QStringLiteral("tmp"));
};

// Whether another user made the names first: the folder this build would
// use, Qt's runtime folder, and, listening in them and straight in the
// temporary folder, an instance that answers every launch "ok" (which would
// end ours at once, without a window). Either way the user's first launch
// shows its window and the second brings it back.
TEST_P(SharedFolderTest, FirstLaunchShowsItsWindowAndTheSecondHandsOver) {
    const bool otherUserFirst = GetParam();
    if (otherUserFirst && !whyNoOtherUser().isEmpty())
        GTEST_SKIP() << whyNoOtherUser().toStdString();
    const QString socketName = QStringLiteral("Rendivo-%1").arg(::getuid());
    const QString ourName = QStringLiteral("rendivo-%1").arg(::geteuid());
    const QStringList othersFolders{QDir(shared).filePath(ourName),
                                    QDir(shared).filePath(QStringLiteral("runtime-") + userName())};
    std::optional<OtherUsersServer> stranger;
    if (otherUserFirst) {
        for (const QString& others : othersFolders) {
            ASSERT_EQ(::mkdir(QFile::encodeName(others).constData(), 0700), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(others).constData(), 0777), 0);
            ASSERT_TRUE(giveToOtherUser(others));
        }
        stranger.emplace(QStringList{QDir(othersFolders[0]).filePath(socketName),
                                     QDir(othersFolders[1]).filePath(socketName), QDir(shared).filePath(socketName)},
                         "ok\n");
        ASSERT_TRUE(stranger->isListening());
    }

    QProcess& first = app.launch();
    const xcb_window_t window = app.waitForWindow(first);
    ASSERT_NE(window, 0u) << app.output(first).toStdString();
    if (otherUserFirst) {
        EXPECT_TRUE(app.output(first).contains(
            QStringLiteral("%1 is not a folder of this user's (owned by user 65534), left alone")
                .arg(othersFolders[0])
                .toUtf8()))
            << app.output(first).toStdString();
        for (const QString& others : othersFolders) {
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(others).constData(), &status), 0);
            EXPECT_EQ(status.st_uid, kOtherUser) << others.toStdString();
            EXPECT_EQ(status.st_mode & 07777, 0777u) << others.toStdString();
        }
    }
    // Its socket is in a folder of the user's, the next name when the first was taken.
    const QString folder = QDir(shared).filePath(otherUserFirst ? ourName + QStringLiteral("-2") : ourName);
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0) << folder.toStdString();
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(QFile::encodeName(QDir(folder).filePath(socketName)).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));

    app.closeWindow(window);
    ASSERT_TRUE(RunningApp::waitFor([&] { return !app.isViewable(window); }));

    QProcess& second = app.launch();
    ASSERT_TRUE(app.waitForExit(second)) << "the second launch keeps running";
    expectCleanExit(second);
    EXPECT_NE(app.waitForWindow(first), 0u) << app.output(first).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Names, SharedFolderTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "MadeFirstByAnotherUser" : "Free");
});

// Two launches of the user meet whatever each one's environment says of
// runtime and temporary folders (the desktop's launcher beside a terminal
// from `su -` or `ssh -X`; TMPDIRs of their own in a bare startx session),
// and whatever another user made at every name the user's runtime folder
// could have in the temporary folder: the library's settings folder decides.
enum class Tmp { runtimeFolder, tmpdirA, tmpdirB, systemTmp, sharedTakenByOthers };

struct MeetCase {
    std::string_view name;
    Tmp first;
    Tmp second;
};

const MeetCase kMeetCases[] = {
    {"RuntimeFolderThenNone", Tmp::runtimeFolder, Tmp::tmpdirB},
    {"DifferentTmpdirs", Tmp::tmpdirA, Tmp::tmpdirB},
    {"TmpdirThenNoTmpdir", Tmp::tmpdirA, Tmp::systemTmp},
    {"OthersTookEveryName", Tmp::sharedTakenByOthers, Tmp::sharedTakenByOthers},
};

struct MeetAppTest : SharedTemporaryFolderAppTest, ::testing::WithParamInterface<MeetCase> {
    void use(Tmp tmp) {
        app.removeEnvironment(QStringLiteral("XDG_RUNTIME_DIR"));
        switch (tmp) {
        case Tmp::runtimeFolder:
            // The private one RunningApp makes beside the home folder.
            app.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), QFileInfo(app.homePath()).dir().filePath(QStringLiteral("runtime")));
            app.setEnvironment(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("a")));
            break;
        case Tmp::tmpdirA: app.setEnvironment(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("a"))); break;
        case Tmp::tmpdirB: app.setEnvironment(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("b"))); break;
        case Tmp::systemTmp: app.removeEnvironment(QStringLiteral("TMPDIR")); break;
        case Tmp::sharedTakenByOthers: app.setEnvironment(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("shared"))); break;
        }
    }

    TempDir dir;
};

TEST_P(MeetAppTest, SecondLaunchBringsTheFirstsWindowBack) {
    const MeetCase& row = GetParam();
    const bool othersTakeEveryName = row.first == Tmp::sharedTakenByOthers;
    if (othersTakeEveryName && !whyNoOtherUser().isEmpty())
        GTEST_SKIP() << whyNoOtherUser().toStdString();
    for (const char* name : {"a", "b"})
        ASSERT_EQ(::mkdir(QFile::encodeName(dir.filePath(QLatin1String(name))).constData(), 0700), 0);
    if (othersTakeEveryName) {
        const QString shared = dir.filePath(QStringLiteral("shared"));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        ASSERT_TRUE(giveEveryRuntimeNameToOtherUser(shared));
    }
    use(row.first);
    QProcess& first = app.launch();
    const xcb_window_t window = app.waitForWindow(first);
    ASSERT_NE(window, 0u) << app.output(first).toStdString();
    app.closeWindow(window);
    ASSERT_TRUE(RunningApp::waitFor([&] { return !app.isViewable(window); }));

    use(row.second);
    QProcess& second = app.launch();
    ASSERT_TRUE(app.waitForExit(second)) << "the second launch keeps running";
    expectCleanExit(second);
    EXPECT_NE(app.waitForWindow(first), 0u) << app.output(first).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    if (othersTakeEveryName) {
        EXPECT_TRUE(app.output(first).contains("No folder for runtime files")) << app.output(first).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, MeetAppTest, ::testing::ValuesIn(kMeetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With TMPDIR naming no folder Qt's temporary folder is "", and the runtime
// folder it makes as the application starts would be "/runtime-<user>".
// The log says which temporary folder serves instead. (The run uses the
// system's temporary folder: a run of the same user's there may take its
// launch over, which changes nothing of what is checked.)
TEST_F(SharedTemporaryFolderAppTest, MissingTmpdirMakesNothingAtTheRoot) {
    app.setEnvironment(QStringLiteral("TMPDIR"), QStringLiteral("/nonexistent"));
    const QByteArray atRoot = QFile::encodeName(QStringLiteral("/runtime-") + userName());
    struct stat status {};
    ASSERT_NE(::lstat(atRoot.constData(), &status), 0) << atRoot.toStdString() << " is there before the launch";

    QProcess& run = app.launch();
    // The window, or the run's end once handed over.
    app.waitForWindow(run);
    const bool made = ::lstat(atRoot.constData(), &status) == 0;
    if (made)
        QDir(QFile::decodeName(atRoot)).removeRecursively();
    EXPECT_FALSE(made) << atRoot.toStdString() << " was made";
    EXPECT_TRUE(app.output(run).contains("TMPDIR (/nonexistent) is not a usable folder (No such file or directory); "
                                         "temporary files go to " P_tmpdir))
        << app.output(run).toStdString();
}

}  // namespace
}  // namespace rendivo::test

/*
 * Tests for moving the library from its legacy folder to the current folder beside it in the
 * videos folder. migrate has four outcomes: it does nothing, it renames the legacy folder when the
 * current one is absent, it fails when a file holds the current name, or it merges entry by entry
 * into an existing current folder and leaves conflicts behind. Its Report holds the outcome and
 * builds the user's message. The helpers for hidden-only emptiness and home-relative display paths
 * are tested separately. A fixture with a second file system covers moves that must copy.
 */
#include "storage/LibraryMigration.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace rendivo;
using namespace rendivo::LibraryMigration;

namespace {

// Each test gets its own temporary folder standing in for the videos folder. legacy() and
// current() name the two library folders inside it, with an optional tail such as "/Projects".
struct MigrationFixture : ::testing::Test {
    test::TempDir dir;
    QString movies() const { return dir.path(); }
    QString legacy(const QString& rest = {}) const { return dir.filePath("Lessonic" + rest); }
    QString current(const QString& rest = {}) const { return dir.filePath("Rendivo" + rest); }
    void mkdir(const QString& path) const { QDir().mkpath(path); }
};

}  // namespace

// With no legacy folder, nothing happens. With one present, a chosen library path stops the
// migration and the legacy folder stays in place. The blank "   " still counts as a choice here,
// while the empty QString in the next test does not.
TEST_F(MigrationFixture, NothingToDoWithoutLegacyOrWithChosenPath) {
    EXPECT_TRUE(std::holds_alternative<Report::NotNeeded>(migrate(movies(), std::nullopt).outcome));
    mkdir(legacy());
    EXPECT_TRUE(std::holds_alternative<Report::NotNeeded>(migrate(movies(), QString("   ")).outcome));
    EXPECT_FALSE(migrate(movies(), QString("/elsewhere")).message());
    EXPECT_TRUE(QDir(legacy()).exists());
}

// With no current folder, the whole legacy folder is renamed with its nested contents. libraryRoot
// follows the move, answering legacy before and current after.
TEST_F(MigrationFixture, LegacyAloneIsRenamed) {
    mkdir(legacy("/Projects/Demo"));
    EXPECT_EQ(libraryRoot(movies()), legacy());
    const Report report = migrate(movies(), QString());
    EXPECT_TRUE(std::holds_alternative<Report::Renamed>(report.outcome));
    EXPECT_TRUE(QDir(current("/Projects/Demo")).exists());
    EXPECT_FALSE(QDir(legacy()).exists());
    EXPECT_EQ(*report.message(), "Your recordings moved to " + displayPath(current()) + ".");
    EXPECT_EQ(libraryRoot(movies()), current());
}

// A plain file at the current path gives Failed with a reason that names it. The legacy contents
// stay where they are, and libraryRoot already answers the current path.
TEST_F(MigrationFixture, FileInTheWayFails) {
    mkdir(legacy("/Projects"));
    dir.write("Rendivo", "x");
    const Report report = migrate(movies(), std::nullopt);
    ASSERT_TRUE(std::holds_alternative<Report::Failed>(report.outcome));
    EXPECT_EQ(std::get<Report::Failed>(report.outcome).reason, "a file named Rendivo is in the way");
    EXPECT_TRUE(report.message()->startsWith("Could not move " + displayPath(legacy())));
    EXPECT_TRUE(QDir(legacy("/Projects")).exists());
    EXPECT_EQ(libraryRoot(movies()), current());
}

// Projects is absent from the current folder, so it moves whole. The count is its three visible
// entries A, B and C; .DS_Store is not counted. The legacy folder is then removed because only the
// hidden .hidden was left in it.
TEST_F(MigrationFixture, WholeSubfolderMovesAndCountsVisibleEntries) {
    mkdir(current());
    for (const char* p : {"/Projects/A", "/Projects/B", "/Projects/C"})
        mkdir(legacy(p));
    dir.write("Lessonic/Projects/.DS_Store", "");
    dir.write("Lessonic/.hidden", "");
    const Report report = migrate(movies(), std::nullopt);
    const auto& merged = std::get<Report::Merged>(report.outcome);
    EXPECT_EQ(merged.moved, 3);
    EXPECT_TRUE(merged.conflicts.isEmpty());
    EXPECT_FALSE(QDir(legacy()).exists()) << "only hidden files were left";
    EXPECT_EQ(*report.message(),
              "3 items from " + displayPath(legacy()) + " moved to " + displayPath(current()) + ".");
}

// Projects exists on both sides, so the merge goes inside it. Other moves across. Demo clashes, so
// it stays behind with its old file while the current one is kept. The clash is reported by its
// path relative to the library root. The message uses the singular "item" for a count of 1.
TEST_F(MigrationFixture, ConflictsStayBehindWithBothFilesKept) {
    dir.write("Rendivo/Projects/Demo/project.json", "new");
    dir.write("Lessonic/Projects/Demo/project.json", "old");
    dir.write("Lessonic/Projects/Other/project.json", "other");
    const Report report = migrate(movies(), std::nullopt);
    const auto& merged = std::get<Report::Merged>(report.outcome);
    EXPECT_EQ(merged.moved, 1);
    EXPECT_EQ(merged.conflicts, QStringList{"Projects/Demo"});
    EXPECT_EQ(dir.read("Rendivo/Projects/Demo/project.json"), "new");
    EXPECT_EQ(dir.read("Lessonic/Projects/Demo/project.json"), "old");
    EXPECT_EQ(dir.read("Rendivo/Projects/Other/project.json"), "other");
    EXPECT_EQ(*report.message(), "1 item moved to " + displayPath(current()) + ". 1 item stayed in " +
                                     displayPath(legacy()) + " because the same name already exists: Projects/Demo.");
}

// A plain file at the legacy root keeps its content after the merge.
TEST_F(MigrationFixture, LegacyWithOtherFilesStays) {
    mkdir(current());
    dir.write("Lessonic/notes.txt", "keep me");
    migrate(movies(), std::nullopt);
    EXPECT_EQ(dir.read("Lessonic/notes.txt"), "keep me");
}

// A folder whose files are all hidden, at any depth, counts as empty. One visible file anywhere
// makes it not empty, and a missing path is not empty either.
TEST(LibraryMigrationEmptiness, HiddenOnlyIsEmpty) {
    test::TempDir dir;
    dir.write("a/.x", "");
    dir.write("a/sub/.y", "");
    EXPECT_TRUE(isEffectivelyEmpty(dir.filePath("a")));
    dir.write("a/sub/file", "");
    EXPECT_FALSE(isEffectivelyEmpty(dir.filePath("a")));
    EXPECT_FALSE(isEffectivelyEmpty(dir.filePath("missing")));
}

struct DisplayCase {
    const char* name;
    const char* home;
    const char* path;
    const char* expected;
};

class DisplayPaths : public ::testing::TestWithParam<DisplayCase> {};

// home is passed in, so these cases do not depend on the environment. prefixOfOtherUser shows that
// /home/al is not a prefix of /home/alice/Videos. Only a match ending at a slash, or the whole
// path, becomes ~, and a trailing slash on home is ignored.
TEST_P(DisplayPaths, ShortensOnlyAtAFolderBoundary) {
    EXPECT_EQ(displayPath(GetParam().path, GetParam().home), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayPaths,
                         ::testing::Values(DisplayCase{"inside", "/home/al", "/home/al/Videos/Rendivo", "~/Videos/Rendivo"},
                                           DisplayCase{"prefixOfOtherUser", "/home/al", "/home/alice/Videos", "/home/alice/Videos"},
                                           DisplayCase{"outside", "/home/al", "/mnt/media", "/mnt/media"},
                                           DisplayCase{"trailingSlashHome", "/home/al/", "/home/al/x", "~/x"},
                                           DisplayCase{"homeItself", "/home/al", "/home/al", "~"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryMigrationMessage, NamesTheVideosFolderFromHome) {
    test::TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // HOME points at a temporary folder while message() runs, so the path is shown as ~/Videos/...
    // relative to that folder. The old value is restored before the check.
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(home.filePath("Videos/Lessonic/Projects"));
    const Report report = migrate(home.filePath("Videos"), std::nullopt);
    const auto message = report.message();
    qputenv("HOME", oldHome);
    EXPECT_EQ(message, QString("Your recordings moved to ~/Videos/Rendivo."));
}

namespace {

// The legacy library on one file system, the current one (a link to a
// folder) on another, as when the videos folder links to a second disk.
struct CrossDeviceFixture : ::testing::Test {
    // Skips unless a temporary folder could be made under /dev/shm and it lies on a different
    // device from the ordinary temporary folder. The current library name under /dev/shm is then a
    // symbolic link to a folder on that other device. Moving from the legacy folder into it
    // crosses file systems, where a plain rename cannot carry the entries, so they must be copied.
    void SetUp() override {
        if (!shm.isValid() || deviceOf(shm.path()) == deviceOf(other.path()))
            GTEST_SKIP() << "no second file system (/dev/shm) beside the temporary folder";
        ASSERT_TRUE(QDir().mkpath(other.filePath("Library")));
        ASSERT_TRUE(QFile::link(other.filePath("Library"), QDir(shm.path()).filePath("Rendivo")));
    }
    // Returns dev_t(-1) when stat fails. Two failures compare equal, which also makes SetUp skip.
    static dev_t deviceOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(-1);
    }
    // legacy() sits in the /dev/shm folder. current() names the link's target directly, so the
    // checks read the copied files on the other device.
    QString legacy(const QString& rest) const { return QDir(shm.path()).filePath("Lessonic/" + rest); }
    QString current(const QString& rest) const { return other.filePath("Library/" + rest); }
    // Makes any missing parent folders first. The ASSERT only returns from this helper, so a
    // failed open records a failure but does not stop the test.
    void write(const QString& path, const QByteArray& data) const {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // A missing or unreadable file reads as an empty array, so the content checks fail instead of
    // the helper throwing.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The XXXXXX becomes a unique name. If /dev/shm is missing, the folder is invalid and SetUp
    // skips.
    QTemporaryDir shm{QStringLiteral("/dev/shm/rendivo-migration-XXXXXX")};
    test::TempDir other;
};

}  // namespace

// Projects, Exports and Assets are all absent from the current library, so each moves whole. The
// count is their visible entries, 2 + 1 + 1 = 4. The 300 000-byte file checks a copy of more than
// a trivial size. Afterwards the legacy folder is gone and no entry whose name contains ".moving"
// is left in the library.
TEST_F(CrossDeviceFixture, EverythingMovesByCopyAndNothingStaysBehind) {
    write(legacy("Projects/A/project.json"), "a");
    write(legacy("Projects/B/screen.mov"), QByteArray(300'000, 'x'));
    write(legacy("Exports/A.mp4"), "export");
    write(legacy("Assets/logo.png"), "png");
    const Report report = migrate(shm.path(), std::nullopt);
    const auto& merged = std::get<Report::Merged>(report.outcome);
    EXPECT_EQ(merged.moved, 4);
    EXPECT_TRUE(merged.conflicts.isEmpty());
    EXPECT_TRUE(merged.failures.isEmpty());
    EXPECT_EQ(read(current("Projects/A/project.json")), "a");
    EXPECT_EQ(read(current("Projects/B/screen.mov")).size(), 300'000);
    EXPECT_EQ(read(current("Exports/A.mp4")), "export");
    EXPECT_EQ(read(current("Assets/logo.png")), "png");
    EXPECT_FALSE(QFileInfo::exists(QDir(shm.path()).filePath("Lessonic"))) << "nothing stays behind";
    EXPECT_TRUE(QDir(other.filePath("Library")).entryList(QDir::Hidden | QDir::NoDotAndDotDot | QDir::AllEntries)
                    .filter(QStringLiteral(".moving"))
                    .isEmpty());
}

// A copy that fails part-way (an entry that cannot be copied) leaves the
// original whole and no partial copy, and the message says why.
TEST_F(CrossDeviceFixture, ACopyThatFailsPartWayKeepsTheOriginalWhole) {
    write(legacy("Projects/A/project.json"), "a");
    // A named pipe at Projects/B is an entry the copy cannot take, so copying Projects fails. The
    // failure is listed by its top-level name followed by a reason in brackets. Exports still
    // moves, and the message speaks of a failure, not of a name clash.
    ASSERT_EQ(::mkfifo(QFile::encodeName(legacy("Projects/B")).constData(), 0600), 0);
    write(legacy("Exports/A.mp4"), "export");
    const Report report = migrate(shm.path(), std::nullopt);
    const auto& merged = std::get<Report::Merged>(report.outcome);
    EXPECT_EQ(merged.moved, 1) << "the exports still moved";
    ASSERT_EQ(merged.failures.size(), 1);
    EXPECT_TRUE(merged.failures.front().startsWith("Projects (")) << qPrintable(merged.failures.front());
    EXPECT_EQ(read(legacy("Projects/A/project.json")), "a");
    EXPECT_TRUE(QFileInfo(legacy("Projects/B")).exists());
    EXPECT_FALSE(QFileInfo::exists(current("Projects")));
    EXPECT_FALSE(QFileInfo::exists(current(".Projects.moving")));
    EXPECT_FALSE(report.message()->contains("same name")) << qPrintable(*report.message());
    EXPECT_TRUE(report.message()->contains("could not be moved")) << qPrintable(*report.message());
}

/*
 * Tests for the store that keeps a library of recording projects: naming and creating project
 * folders, listing them by reload, saving, renaming, trashing, filing projects into folders of the
 * library index, and repairing takes left in the recording state. StoreFixture builds a store over
 * a temporary folder with writer, trash and timing services it can switch to fail, refuse or
 * report chosen track times. Scans run off the calling thread, so some tests hold them with a
 * gated timing reader and change state while they wait. Folder locks, possibly held by another
 * process, decide which takes a scan may repair or a delete may touch.
 */
#include "AllocationLimit.h"
#include "model/ErrorLog.h"
#include "model/FaultInjection.h"
#include "model/Json.h"
#include "model/RendivoError.h"
#include "platform/FakeTrackTimingReader.h"
#include "platform/FolderLock.h"
#include "platform/Trash.h"
#include "storage/ProjectStore.h"
#include "support/FolderLockHolder.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace rendivo;
using MediaType = TrackTimingReader::MediaType;
using Status = RecordingProject::Status;

namespace {

// Builds a ready-to-save project with a fresh id; secondsAgo backdates both timestamps, which is
// how the tests set the newest-first listing order.
RecordingProject makeProject(const QString& name, Status status = Status::ready, int secondsAgo = 0) {
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.createdAt = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    project.modifiedAt = project.createdAt;
    project.status = status;
    project.source.title = "Screen";
    project.source.pixelWidth = 1920;
    project.source.pixelHeight = 1080;
    project.source.frameRate = 30;
    return project;
}

// Members initialise in declaration order, so store must stay after dir, projects, writer and
// trash, which it reads when it is built.
struct StoreFixture : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<FakeTrackTimingReader> timing = std::make_shared<FakeTrackTimingReader>();
    QString projects = dir.filePath("Library/Projects");
    // Read through this at each write, so flipping it takes effect on the store already built;
    // failed writes throw the same injected error the app's fault points raise.
    bool failWrites = false;
    ProjectFileWriter writer = [this](const QString& path, const QByteArray& data) {
        if (failWrites)
            throw FaultInjection::InjectedError(FaultInjection::Point::projectWrite);
        defaultProjectFileWriter()(path, data);
    };
    bool trashRefuses = false;
    // Returns false without touching the disk while trashRefuses is set, so a test can see what a
    // refused trash leaves behind.
    std::function<bool(const QString&)> trash = [this](const QString& path) {
        return !trashRefuses && Trash::moveToTrash(path);
    };
    // Tests that assign a new writer or trash build a fresh store afterwards so it is handed the
    // new service.
    ProjectStore::Services services() { return {timing, writer, trash}; }
    std::unique_ptr<ProjectStore> store = std::make_unique<ProjectStore>(projects, services());

    // Blocks on the store's asynchronous reload so the test reads its results right after.
    void reload() { QCoro::waitFor(store->reload()); }
    // A project folder written the way an interrupted take leaves it.
    ProjectPackage writeTake(const RecordingProject& project, const QStringList& movies) {
        // Writes the folder, dummy movie files and project.json straight to disk with the default
        // writer, bypassing both the store and failWrites, so the store only learns of the take on
        // its next reload.
        const QString folder = QDir(projects).filePath(project.name);
        QDir().mkpath(folder);
        for (const QString& movie : movies)
            dir.write("Library/Projects/" + project.name + "/" + movie, "movie");
        defaultProjectFileWriter()(folder + "/project.json", json::encodeDocument(project));
        return ProjectPackage(folder);
    }
};

}  // namespace

// One row of the folder-name table: a test label, the project name given, and the folder name
// expected from baseFolderName.
struct FolderNameCase {
    const char* name;
    QString projectName;
    QString folder;
};

class ProjectFolderNames : public ::testing::TestWithParam<FolderNameCase> {};

// Checks only the base name; the " 2", " 3" suffixes for taken names are added later, by
// createProject.
TEST_P(ProjectFolderNames, AreSafeAndReadable) {
    EXPECT_EQ(ProjectStore::baseFolderName(GetParam().projectName), GetParam().folder);
}

// The rows pin down the rules: separators, angle brackets and NUL each become "-", a leading "."
// or a blank name gives "Recording", ".." becomes "-" (so "a...b" gives "a-.b"), and long names
// are cut. The cut keeps 80 "x", 80 three-byte characters but only 60 four-byte ones; 80×3 and
// 60×4 are both 240 UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectFolderNames,
                         ::testing::Values(FolderNameCase{"separators", "a/b:c", "a-b-c"},
                                           FolderNameCase{"doubleDotFirst", "..notes", "-notes"},
                                           FolderNameCase{"leadingDot", ".notes", "Recording"},
                                           FolderNameCase{"empty", "", "Recording"},
                                           FolderNameCase{"blank", "  \n ", "Recording"},
                                           FolderNameCase{"angles", "<>", "--"},
                                           FolderNameCase{"threeDots", "a...b", "a-.b"},
                                           FolderNameCase{"trimmed", "  Demo  ", "Demo"},
                                           FolderNameCase{"long", QString(100, 'x'), QString(80, 'x')},
                                           FolderNameCase{"threeByteCharacters", QString(100, QChar(0x5B57)),
                                                          QString(80, QChar(0x5B57))},
                                           FolderNameCase{"fourByteCharacters", QString::fromUtf8("\U0001F600").repeated(80),
                                                          QString::fromUtf8("\U0001F600").repeated(60)},
                                           FolderNameCase{"nul", QString("a") + QChar(0) + "b", "a-b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three projects with one name get "Demo", "Demo 2" and "Demo 3" as folders, while every project
// keeps "Demo" as its own name.
TEST_F(StoreFixture, CreateProjectNamesFoldersAndCountsUp) {
    const ProjectPackage first = store->createProject(makeProject("Demo"));
    const ProjectPackage second = store->createProject(makeProject("Demo"));
    const ProjectPackage third = store->createProject(makeProject("Demo"));
    EXPECT_EQ(QFileInfo(first.directory()).fileName(), "Demo");
    EXPECT_EQ(QFileInfo(second.directory()).fileName(), "Demo 2");
    EXPECT_EQ(QFileInfo(third.directory()).fileName(), "Demo 3");
    EXPECT_EQ(store->entries().size(), 3u);
    // The newest project is listed first, so the third one created is at the front.
    EXPECT_EQ(store->entries().front().package, third);
    EXPECT_EQ(third.loadProject().name, "Demo");
}

// With the four-byte name the base folder is cut to 60 characters, and the second project adds "
// 2" after the cut; the cut touches only the folder name, not the saved project.
TEST_F(StoreFixture, CreateProjectWithAWideLongNameMakesItsFolder) {
    const QString name = QString::fromUtf8("\U0001F600").repeated(80);
    const ProjectPackage first = store->createProject(makeProject(name));
    const ProjectPackage second = store->createProject(makeProject(name));
    EXPECT_EQ(first.loadProject().name, name) << "the project keeps its whole name";
    EXPECT_EQ(QFileInfo(second.directory()).fileName(), QString::fromUtf8("\U0001F600").repeated(60) + " 2");
}

TEST_F(StoreFixture, CreateProjectFailsWhenProjectsCannotBeMade) {
    // A plain file named "Library" stands where the projects directory must be made, so creating
    // it fails and the store must report library-unavailable and list nothing.
    dir.write("Library", "a file in the way");
    try {
        store->createProject(makeProject("Demo"));
        FAIL();
    } catch (const RendivoError& error) {
        EXPECT_EQ(error.code(), "library-unavailable");
    }
    EXPECT_TRUE(store->entries().empty());
}

// Strays are a loose file, an empty folder, a folder whose project.json is not valid JSON, and a
// hidden folder; none of them may become an entry.
TEST_F(StoreFixture, ReloadListsNewestFirstAndSkipsStrays) {
    store->createProject(makeProject("Old", Status::ready, 100));
    store->createProject(makeProject("New", Status::ready, 10));
    dir.write("Library/Projects/stray.txt", "x");
    QDir().mkpath(projects + "/Empty");
    dir.write("Library/Projects/Broken/project.json", "{");
    dir.write("Library/Projects/.hidden/project.json", "{");
    // A new store is built so its listed flag starts false and the spies see the first listing.
    store = std::make_unique<ProjectStore>(projects, services());
    QSignalSpy loading(store.get(), &ProjectStore::isLoadingChanged);
    QSignalSpy listed(store.get(), &ProjectStore::isListedChanged);
    // An empty list before the first scan is no listing of the library.
    EXPECT_FALSE(store->isListed());
    // The handler runs when entries are published and records whether isListed is already true at
    // that moment, so listeners never see new entries while the flag says unlisted.
    bool listedWhenPublished = false;
    QObject::connect(store.get(), &ProjectStore::entriesChanged, store.get(),
                     [&] { listedWhenPublished = store->isListed(); });
    reload();
    ASSERT_EQ(store->entries().size(), 2u);
    EXPECT_EQ(store->entries()[0].project.name, "New");
    EXPECT_EQ(store->entries()[1].project.name, "Old");
    // isLoadingChanged fires twice, once on entering and once on leaving the reload.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(store->isListed());
    EXPECT_TRUE(listedWhenPublished) << "whoever reads the published entries reads them as the listing";
    reload();
    // The second reload keeps isListed true, so its change signal has fired only once across both
    // reloads.
    EXPECT_EQ(listed.count(), 1);
}

// A save whose write throws must leave the previous file byte for byte, return failed, set
// lastError and log the injected code, yet the in-memory entry takes the new name.
TEST_F(StoreFixture, FailedSaveKeepsFileReportsAndStillUpdatesEntry) {
    const RecordingProject project = makeProject("Demo");
    const ProjectPackage package = store->createProject(project);
    // The store may write project.json when creating the project; the file is read only if it
    // exists, otherwise the empty array stands for no file.
    const QByteArray before = QFile(package.projectFilePath()).exists() ? dir.read("Library/Projects/Demo/project.json") : "";
    ErrorLog::shared().clear();
    failWrites = true;
    RecordingProject renamed = project;
    renamed.name = "Renamed";
    EXPECT_EQ(store->save(renamed, package), ProjectStore::SaveOutcome::failed);
    EXPECT_EQ(dir.read("Library/Projects/Demo/project.json"), before) << "nothing already saved is lost";
    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(store->entry(project.id)->project.name, "Renamed");
    const auto entries = ErrorLog::shared().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().code, "injected-projectWrite");
    EXPECT_EQ(entries.back().context, "save project");
}

// A blank name is ignored; a padded one is trimmed and written to project.json, while the folder
// keeps the name it was made with.
TEST_F(StoreFixture, RenameTrimsAndIgnoresBlank) {
    store->createProject(makeProject("Demo"));
    store->rename(store->entries().front(), "   ");
    EXPECT_EQ(store->entries().front().project.name, "Demo");
    store->rename(store->entries().front(), "  Better  ");
    EXPECT_EQ(store->entries().front().project.name, "Better");
    EXPECT_EQ(store->entries().front().package.loadProject().name, "Better");
    EXPECT_TRUE(QDir(projects + "/Demo").exists()) << "the folder keeps its name";
}

TEST_F(StoreFixture, DeleteRefusesFoldersOutsideTheLibrary) {
    // The three paths are the projects directory itself, a folder two levels down, and a folder
    // outside the library; each delete must fail with a RendivoError and leave the folder on disk.
    for (const QString& folder : {projects, projects + "/Demo/Sub", dir.filePath("Elsewhere")}) {
        QDir().mkpath(folder);
        store->deleteProject(ProjectStore::Entry{makeProject("X"), ProjectPackage(folder)});
        ASSERT_TRUE(store->lastError());
        EXPECT_EQ(store->lastError()->domain, "RendivoError");
        EXPECT_TRUE(QDir(folder).exists());
    }
}

// Deleting trashes the folder, drops its entry and removes the project from its index folder.
TEST_F(StoreFixture, DeleteMovesToTrashAndUnfiles) {
    // A private Trash: Qt's test mode takes the data folder from HOME.
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    // Both variables point into the temporary folder so the trash is made there; they are put back
    // right after the delete so a failed expectation cannot leave them changed.
    qputenv("HOME", dir.filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("home/.local/share").toUtf8());
    store->createProject(makeProject("Demo"));
    const auto entry = store->entries().front();
    const auto folder = store->createFolder("Maths");
    store->setFolder(entry.project.id, folder.id);
    store->deleteProject(entry);
    qputenv("HOME", oldHome);
    qputenv("XDG_DATA_HOME", oldData);
    EXPECT_FALSE(QDir(entry.package.directory()).exists());
    // A "files" folder in the working directory would mean the trash location was resolved
    // relative to it instead of under the redirected home.
    EXPECT_FALSE(QDir(QDir::currentPath() + "/files").exists()) << "never into the working folder";
    EXPECT_TRUE(store->entries().empty());
    EXPECT_FALSE(store->index().folderID(entry.project.id));
}

TEST_F(StoreFixture, DeleteThatCannotReachTheTrashKeepsTheFolder) {
    store->createProject(makeProject("Demo"));
    const auto entry = store->entries().front();
    // With the trash refusing, the project file, the entry and an error must all remain.
    trashRefuses = true;
    store->deleteProject(entry);
    EXPECT_TRUE(QFile::exists(entry.package.projectFilePath()));
    EXPECT_EQ(store->entries().size(), 1u);
    EXPECT_TRUE(store->lastError());
}

// The take still writes into its folder: neither a rename nor a delete
// reaches the project being recorded, whatever asks, and whichever process
// of the user records it.
TEST_F(StoreFixture, TheProjectBeingRecordedIsNeitherRenamedNorTrashed) {
    // Records the trash requests instead of moving anything, so the test can check that no request
    // is made while the take is protected.
    std::vector<QString> trashed;
    trash = [&trashed](const QString& path) {
        trashed.push_back(path);
        return true;
    };
    // The same checks run once with the take marked active in this store and once with its folder
    // locked by a helper standing for another process.
    enum class Recorder { thisProcess, anotherProcess };
    for (const Recorder recorder : {Recorder::thisProcess, Recorder::anotherProcess}) {
        SCOPED_TRACE(recorder == Recorder::thisProcess ? "this process records" : "another process records");
        trashed.clear();
        // Each pass starts from an empty library and a new store, so the first pass's state cannot
        // carry into the second.
        QDir(projects).removeRecursively();
        store = std::make_unique<ProjectStore>(projects, services());
        store->createProject(makeProject("Live", Status::recording));
        const auto entry = store->entries().front();
        std::optional<test::FolderLockHolder> otherProcess;
        if (recorder == Recorder::thisProcess) {
            store->setActiveRecordingProjectID(entry.project.id);
        } else {
            otherProcess.emplace(entry.package.directory());
            ASSERT_TRUE(otherProcess->holding());
        }
        // Cleared so the count of 2 below is exactly one log entry for the refused rename and one
        // for the refused delete.
        ErrorLog::shared().clear();

        store->rename(entry, "Renamed");
        EXPECT_EQ(store->entries().front().project.name, "Live");
        EXPECT_EQ(entry.package.loadProject().name, "Live");
        ASSERT_TRUE(store->lastError());
        EXPECT_EQ(store->lastError()->description, "“Live” is being recorded, so it was kept as it is.");

        store->deleteProject(entry);
        EXPECT_TRUE(trashed.empty());
        EXPECT_TRUE(QFile::exists(entry.package.projectFilePath()));
        EXPECT_EQ(store->entries().size(), 1u);
        ASSERT_EQ(ErrorLog::shared().entries().size(), 2u);
        EXPECT_EQ(ErrorLog::shared().entries().back().context, "delete project");

        // Releasing both guards lets the same delete go through, producing exactly one trash
        // request and an empty list.
        store->setActiveRecordingProjectID(std::nullopt);
        if (otherProcess)
            otherProcess->kill();
        store->deleteProject(entry);
        EXPECT_EQ(trashed.size(), 1u);
        EXPECT_TRUE(store->entries().empty());
    }
}

// The index is padded with spaces to kLibraryIndexLimit - 1 bytes, which is still read, so its one
// folder is found.
TEST_F(StoreFixture, LibraryIndexAtEightMiBIsIgnored) {
    LibraryIndex index;
    index.createFolder("Maths");
    QByteArray bytes = json::encodeDocument(index);
    bytes.append(QByteArray(ProjectStore::kLibraryIndexLimit - 1 - bytes.size(), ' '));
    dir.write("Library/library.json", bytes);
    EXPECT_EQ(ProjectStore(projects, services()).index().collections.size(), 1u);
    // One more byte makes the file exactly the limit, and a store reading it starts with no
    // folders.
    bytes.append(' ');
    dir.write("Library/library.json", bytes);
    EXPECT_TRUE(ProjectStore(projects, services()).index().collections.empty());
}

// A "library.json" that is there but whose folders could not be read (memory
// ran out, it could not be opened, it is at or over the size that is read,
// or it is not an index: torn or hand-edited) is reported, and none of the
// paths that save the index replaces it with the empty index the store was
// left with: once the cause is gone a read finds every folder again.
enum class Unread { outOfMemory, notOpened, tooLarge, torn, notAnObject };

// One row per cause: a test label, the cause, the text expected once in the projects log, and the
// error code expected in the error log.
struct UnreadIndexCase {
    std::string_view name;
    Unread cause;
    const char* logLine;
    const char* code;
};

const UnreadIndexCase kUnreadIndexCases[] = {
    {"OutOfMemory", Unread::outOfMemory, "Ran out of memory reading the library index", "library-index-out-of-memory"},
    {"NotOpened", Unread::notOpened, "Could not open the library index", "library-index-unreadable"},
    {"AtTheSizeLimit", Unread::tooLarge, "bytes, at or over the limit of 8388608 bytes that is read",
     "library-index-too-large"},
    {"Torn", Unread::torn, "Could not decode the library index", "library-index-malformed"},
    {"NotAnObject", Unread::notAnObject, "Could not decode the library index", "library-index-malformed"},
};

// Joins the store fixture with a parameter, so every cause runs against a fresh temporary library.
class UnreadIndex : public StoreFixture, public ::testing::WithParamInterface<UnreadIndexCase> {};

TEST_P(UnreadIndex, IsReportedAndNoSaveReplacesTheFile) {
    const UnreadIndexCase& row = GetParam();
    const QString indexPath = store->libraryIndexPath();
    // 3,000 projects in 10 folders, written as the store writes them.
    LibraryIndex written;
    for (int f = 0; f < 10; ++f)
        written.createFolder(QStringLiteral("Folder %1").arg(f));
    for (int p = 0; p < 3000; ++p)
        written.setFolder(QUuid::createUuid(), written.collections[std::size_t(p % 10)].id);
    written.save(indexPath);
    const QByteArray bytes = dir.read("Library/library.json");
    store->createProject(makeProject("Kept"));
    const ProjectStore::Entry kept = store->entries().front();
    // The store is destroyed before library.json is overwritten below, so whatever it saved while
    // creating "Kept" or at its end is replaced by the file this case prepares.
    store.reset();

    // What the person's file is while the store runs.
    QByteArray onDisk = bytes;
    // For tooLarge the padding brings the file to exactly the limit; torn keeps the first half so
    // the JSON is cut off; wrapping in brackets turns the object into a JSON array.
    if (row.cause == Unread::tooLarge)
        onDisk.append(QByteArray(ProjectStore::kLibraryIndexLimit - bytes.size(), ' '));
    else if (row.cause == Unread::torn)
        onDisk.truncate(bytes.size() / 2);
    else if (row.cause == Unread::notAnObject)
        onDisk = "[" + bytes + "]";
    dir.write("Library/library.json", onDisk);

    ErrorLog::shared().clear();
    test::LogCapture log("projects");
    if (row.cause == Unread::outOfMemory) {
        // Room for the store, not for the index's thousands of entries.
        const test::AllocationLimit limit(64 << 10, test::AllocationLimit::Kind::total);
        store = std::make_unique<ProjectStore>(projects, services());
        // Without a refusal the case would not exercise running out of memory at all, so this
        // guards the test itself.
        ASSERT_GT(limit.refusals(), 0) << "the read never ran out of memory";
    } else if (row.cause == Unread::notOpened) {
        // Root opens any file whatever its permissions: a folder in its place
        // cannot be opened by anyone.
        QFile::rename(indexPath, indexPath + ".whole");
        QDir().mkpath(indexPath);
        store = std::make_unique<ProjectStore>(projects, services());
    } else {
        store = std::make_unique<ProjectStore>(projects, services());
    }
    EXPECT_TRUE(store->isIndexUnread());
    EXPECT_TRUE(store->index().collections.empty());
    EXPECT_EQ(log.count(row.logLine), 1) << log.lines().join('\n').toStdString();
    const std::vector<ErrorLog::Entry> entries = ErrorLog::shared().entries();
    EXPECT_EQ(entries.size(), 1u);
    if (!entries.empty()) {
        EXPECT_EQ(entries[0].code, row.code);
        EXPECT_EQ(entries[0].context, "library.json");
    }

    // Every change that saves the index, a take's project saved at its end,
    // and the store's end (the quit).
    const std::pair<const char*, std::function<void()>> saves[] = {
        {"a folder made", [&] { store->createFolder("Maths"); }},
        {"a folder renamed", [&] { store->renameFolder(store->index().collections.front().id, "Physics"); }},
        {"a project filed", [&] { store->setFolder(kept.project.id, store->index().collections.front().id); }},
        {"a project added", [&] { store->createProject(makeProject("New")); }},
        {"a take saved at its end", [&] { store->save(kept.project, kept.package); }},
        {"a project deleted", [&] { store->deleteProject(*store->entry(kept.project.id)); }},
        {"a folder deleted", [&] { store->deleteFolder(store->index().collections.front().id); }},
        {"the index saved", [&] { store->saveLibraryIndex(); }},
        {"the store's end", [&] { store.reset(); }},
    };
    // The saves run in list order and depend on it: renaming, filing and deleting a folder use the
    // folder made by the first step, and the store is reset last because nothing may use it after.
    for (const auto& [what, save] : saves) {
        save();
        // In the notOpened case the path must still be a directory; otherwise library.json must
        // still hold exactly what was prepared.
        if (row.cause == Unread::notOpened)
            EXPECT_TRUE(QFileInfo(indexPath).isDir()) << "after " << what;
        else
            EXPECT_EQ(dir.read("Library/library.json"), onDisk) << "after " << what;
    }

    // The cause gone: memory enough, the file back in its place, or the
    // file trimmed or mended by hand to what was written.
    if (row.cause == Unread::notOpened) {
        // Undoes the earlier setup: the directory is removed and the saved file moved back, after
        // which the file must again equal the written bytes.
        QDir(indexPath).removeRecursively();
        QFile::rename(indexPath + ".whole", indexPath);
    } else {
        dir.write("Library/library.json", bytes);
    }
    EXPECT_EQ(dir.read("Library/library.json"), bytes);
    // A store built once the cause is gone must read all 10 folders and the same project-to-folder
    // membership that was written.
    const ProjectStore later(projects, services());
    EXPECT_FALSE(later.isIndexUnread());
    EXPECT_EQ(later.index().collections.size(), 10u) << "the next read finds every folder";
    EXPECT_EQ(later.index().membership, written.membership);
}

INSTANTIATE_TEST_SUITE_P(Reads, UnreadIndex, ::testing::ValuesIn(kUnreadIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Filing is saved to disk, which a second store reading the same folder confirms; deleting the
// folder unfiles the project but keeps its entry.
TEST_F(StoreFixture, FolderOperationsAreSavedAndDeletingAFolderKeepsItsProjects) {
    store->createProject(makeProject("Demo"));
    const QUuid id = store->entries().front().project.id;
    const auto folder = store->createFolder("Maths");
    store->setFolder(id, folder.id);
    EXPECT_EQ(store->entries(folder.id).size(), 1u);
    EXPECT_EQ(store->entryCount(folder.id), 1);
    EXPECT_EQ(ProjectStore(projects, services()).index().folderID(id), folder.id);
    store->deleteFolder(folder.id);
    EXPECT_EQ(store->entries().size(), 1u);
    EXPECT_FALSE(store->index().folderID(id));
    EXPECT_TRUE(store->entries(folder.id).empty());
}

TEST_F(StoreFixture, DirectIndexChangesNotifyWithTheNewContent) {
    std::vector<std::size_t> seen;
    QObject::connect(store.get(), &ProjectStore::indexChanged,
                     [&] { seen.push_back(store->index().collections.size()); });
    // Changes made through mutableIndex reach observers only after saveLibraryIndex, which also
    // writes them to disk.
    store->mutableIndex().createFolder("Maths");
    store->saveLibraryIndex();
    // Runs pending events so a notification delivered through the event loop has arrived before
    // seen is checked.
    QCoreApplication::processEvents();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1u) << "observers read the index after the change";
    EXPECT_EQ(ProjectStore(projects, services()).index().collections.size(), 1u);
}

// An interrupted take with screen and camera movies is repaired on reload: it is marked recovered,
// keeps both media files, gets one source at time 0 and a duration of 47 seconds, and is saved.
TEST_F(StoreFixture, RecoveryOfAnInterruptedTake) {
    RecordingProject take = makeProject("Demo", Status::recording);
    writeTake(take, {"screen.mov", "camera.mov"});
    timing->set("screen.mov", MediaType::video, {0.0, 42.0});
    timing->set("camera.mov", MediaType::video, {0.0, 50.0});
    reload();
    ASSERT_EQ(store->entries().size(), 1u);
    const RecordingProject& recovered = store->entries()[0].project;
    EXPECT_EQ(recovered.status, Status::recovered);
    EXPECT_EQ(recovered.duration, 47.0);
    EXPECT_EQ(recovered.media.screen, QString("screen.mov"));
    EXPECT_EQ(recovered.media.camera, QString("camera.mov"));
    EXPECT_TRUE(recovered.media.screenSegments.empty());
    ASSERT_EQ(recovered.sources.size(), 1u);
    EXPECT_EQ(recovered.sources[0].t, 0);
    ASSERT_EQ(store->recoveryReports().size(), 1u);
    EXPECT_EQ(store->recoveryReports()[0].status, Status::recovered);
    EXPECT_EQ(store->entries()[0].package.loadProject().status, Status::recovered) << "the repair is saved";

    // The repair was saved, so the second scan finds no take still recording and adds no report.
    reload();
    EXPECT_EQ(store->recoveryReports().size(), 1u) << "a saved repair is not repeated";
}

// "Tiny" lists a camera file that does not exist and a screen track only half a second long, so it
// ends as failed with the camera dropped; "Active" is the take being recorded and stays recording.
TEST_F(StoreFixture, RecoveryOutcomes) {
    RecordingProject tiny = makeProject("Tiny", Status::recording, 1);
    tiny.media.camera = "camera.mov";
    writeTake(tiny, {"screen.mov"});
    timing->set("screen.mov", MediaType::video, {0.0, 0.5});

    RecordingProject active = makeProject("Active", Status::recording, 2);
    writeTake(active, {});
    store->setActiveRecordingProjectID(active.id);
    reload();
    const auto tinyEntry = store->entry(tiny.id);
    ASSERT_TRUE(tinyEntry);
    EXPECT_EQ(tinyEntry->project.status, Status::failed);
    EXPECT_FALSE(tinyEntry->project.media.camera) << "a missing camera file is left out";
    EXPECT_EQ(store->entry(active.id)->project.status, Status::recording) << "the take being recorded is left alone";
    ASSERT_EQ(store->recoveryReports().size(), 1u);
    // The single report is for Tiny alone: a failed repair is still reported, with the 0.5-second
    // screen end as its duration.
    EXPECT_EQ(store->recoveryReports()[0].duration, 0.5);
    EXPECT_EQ(store->recoveryReports()[0].droppedTracks, QStringList{"camera"});
}

// A repaired "project.json" that cannot be written (a read-only file) does not
// hide the recovery: the repaired project is listed and reported, the file
// keeps its checkpoint, and a later scan saves the repair.
TEST_F(StoreFixture, RecoveryThatCannotBeSavedIsStillReported) {
    // With every write failing, the repair still shows in the entries and the reports, while the
    // disk keeps its recording checkpoint and only the projects log records the failed write.
    RecordingProject take = makeProject("Demo", Status::recording);
    const ProjectPackage package = writeTake(take, {"screen.mov"});
    timing->set("screen.mov", MediaType::video, {0.0, 42.0});
    ErrorLog::shared().clear();
    failWrites = true;
    test::LogCapture logs("projects");
    reload();
    ASSERT_EQ(store->recoveryReports().size(), 1u);
    EXPECT_EQ(store->recoveryReports()[0].status, Status::recovered);
    EXPECT_EQ(store->recoveryReports()[0].duration, 42.0);
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->entries()[0].project.status, Status::recovered);
    EXPECT_EQ(store->entries()[0].project.duration, 42.0);
    EXPECT_EQ(package.loadProject().status, Status::recording) << "the checkpoint stays on disk";
    EXPECT_EQ(logs.count("Could not write recovered project"), 1);
    EXPECT_EQ(logs.count("Recovered interrupted project → recovered"), 1);
    // The failed write of a repair goes to the projects log only: no error log entry and no
    // lastError.
    EXPECT_TRUE(ErrorLog::shared().entries().empty());
    EXPECT_FALSE(store->lastError());

    // With writes allowed again, the next scan saves the repair and reports it once more, so there
    // is still one report.
    failWrites = false;
    reload();
    EXPECT_EQ(package.loadProject().status, Status::recovered) << "the next scan saves it";
    EXPECT_EQ(store->recoveryReports().size(), 1u) << "one report per take";
}

namespace {
// Measures like the table, but only once the test opens the gate: holds a
// scan on its worker thread for as long as the test needs.
class GatedTimingReader final : public TrackTimingReader {
public:
    // Waits at the gate before returning the table's value, so a scan measuring a take is held
    // inside its repair until the test opens the gate.
    std::optional<double> trackStartTime(const QString& path, MediaType type) const override {
        pass();
        return table.trackStartTime(path, type);
    }
    std::optional<double> trackEndTime(const QString& path, MediaType type) const override {
        pass();
        return table.trackEndTime(path, type);
    }
    // Adds the one permit that every waiting and later call passes through.
    void open() const { gate.release(); }
    FakeTrackTimingReader table;

private:
    // Takes the permit and puts it back at once, so after open() every caller passes, in turn,
    // without using it up.
    void pass() const {
        gate.acquire();
        gate.release();
    }
    // Starts with no permits, so every measurement blocks until open() is called.
    mutable QSemaphore gate{0};
};
}  // namespace

// A scan started on one library and still running when the store switches to another must not
// replace the new listing when it finally ends.
TEST_F(StoreFixture, ScanOfALibraryLeftWhileItRanDoesNotReplaceTheListing) {
    // At least four pool threads, so the blocked scan cannot hold the only worker and starve the
    // second scan.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(4, QThreadPool::globalInstance()->maxThreadCount()));
    auto gated = std::make_shared<GatedTimingReader>();
    gated->table.set("screen.mov", MediaType::video, {0.0, 42.0});
    const RecordingProject take = makeProject("Slow", Status::recording);
    writeTake(take, {"screen.mov"});
    const QString other = dir.filePath("Other/Projects");
    ProjectStore otherStore(other, {timing, writer, trash});
    const RecordingProject kept = makeProject("Kept");
    otherStore.createProject(kept);

    store = std::make_unique<ProjectStore>(projects, ProjectStore::Services{gated, writer, trash});
    // This scan stops inside the gated reader while repairing "Slow", which is still in the
    // recording state.
    QCoro::Task<> first = store->reload();  // held inside the recovery of "Slow"
    // Switching folders clears the listed flag at once, since the entries still shown belong to
    // the folder left.
    store->changeLibraryFolder(other);
    EXPECT_FALSE(store->isListed()) << "the entries are those of the folder left";
    QCoro::waitFor(store->reload());
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_EQ(store->entries()[0].project.id, kept.id);
    EXPECT_TRUE(store->isListed());

    // Only now may the first scan finish; it ends after the second, and the test checks that it
    // changed neither the entries nor the projects directory.
    gated->open();
    QCoro::waitFor(first);
    ASSERT_EQ(store->entries().size(), 1u) << "the older scan finished last";
    EXPECT_EQ(store->entries()[0].project.id, kept.id);
    EXPECT_EQ(store->projectsDirectory(), QDir::cleanPath(other));
    EXPECT_FALSE(store->isLoading());
    // The old scan still completes its repair on disk even though its listing was dropped.
    EXPECT_EQ(ProjectPackage(QDir(projects).filePath("Slow")).loadProject().status, Status::recovered)
        << "the repair of the old library is still saved";
}

// The coordinator starts a take while a reload's scan is under way (held in
// the repair of an older take): the scan finds the new take's folder after
// the start and leaves it alone.
// A library large enough to be read by two threads: every project of both
// halves is listed, an unreadable one is skipped, and the interrupted takes
// of both halves are repaired and reported in the folders' order.
TEST_F(StoreFixture, ALargeLibraryIsListedWholeWithItsRepairsInTheFoldersOrder) {
    // Every take shares one screen end of 42 seconds, so both interrupted takes can be repaired.
    timing->set("screen.mov", MediaType::video, {0.0, 42.0});
    QStringList interrupted;
    for (int i = 0; i < 80; ++i) {
        // Two-digit names make the folders' name order match i, so the reports' order can be
        // compared with the order the takes were written.
        const QString name = QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'));
        // Takes 5 and 70 are interrupted, one in each half; 41 has a project.json that is not
        // valid JSON and must be skipped, leaving 79 entries.
        if (i == 5 || i == 70) {
            writeTake(makeProject(name, Status::recording, i), {"screen.mov"});
            interrupted << name;
        } else if (i == 41) {
            dir.write("Library/Projects/" + name + "/project.json", "{");
        } else {
            writeTake(makeProject(name, Status::ready, i), {});
        }
    }
    // Calls the static scan directly with no active take, so the result reflects the scan alone
    // without a store.
    const ProjectStore::ScanResult scan = ProjectStore::scanProjects(projects, std::nullopt, *timing, writer);
    EXPECT_EQ(scan.entries.size(), 79u);
    QStringList reported;
    for (const RecoveryReport& report : scan.recoveries)
        reported << report.name;
    EXPECT_EQ(reported, interrupted);
    for (const ProjectStore::Entry& entry : scan.entries)
        EXPECT_NE(entry.project.status, Status::recording) << entry.project.name.toStdString();
}

// A take made active while the scan is held inside another take's repair must not be repaired,
// listed differently or reported when the scan resumes.
TEST_F(StoreFixture, ATakeStartedWhileAScanRunsIsNotRepaired) {
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(4, QThreadPool::globalInstance()->maxThreadCount()));
    auto gated = std::make_shared<GatedTimingReader>();
    gated->table.set("screen.mov", MediaType::video, {0.0, 42.0});
    // "A Old" sorts before "B Started", so the gate holds the scan at the older take before it
    // reaches the one about to start.
    const RecordingProject old = makeProject("A Old", Status::recording, 1);
    writeTake(old, {"screen.mov"});
    const RecordingProject started = makeProject("B Started", Status::recording, 2);
    writeTake(started, {"screen.mov"});

    store = std::make_unique<ProjectStore>(projects, ProjectStore::Services{gated, writer, trash});
    QCoro::Task<> scanning = store->reload();  // held inside the repair of "A Old"
    // Marked active while the scan waits at the gate; it is the scan's later look at "B Started"
    // that must see this.
    store->setActiveRecordingProjectID(started.id);
    gated->open();
    QCoro::waitFor(scanning);

    EXPECT_EQ(ProjectPackage(QDir(projects).filePath("A Old")).loadProject().status, Status::recovered);
    EXPECT_EQ(ProjectPackage(QDir(projects).filePath("B Started")).loadProject().status, Status::recording)
        << "the take being recorded was repaired";
    ASSERT_TRUE(store->entry(started.id));
    EXPECT_EQ(store->entry(started.id)->project.status, Status::recording);
    ASSERT_EQ(store->recoveryReports().size(), 1u);
    EXPECT_EQ(store->recoveryReports()[0].projectID, old.id);
}

// Another process of the user records a take in the same library: its
// folder is locked as long as that process lives. The scan leaves the take
// as it is (the file to the byte) and reports nothing; once the process is
// killed, the next scan recovers it.
TEST_F(StoreFixture, ATakeAnotherProcessRecordsIsLeftAloneUntilThatProcessDies) {
    // The helper holds the folder lock as another recording process would; while it holds it,
    // neither reload nor a direct scan changes project.json or reports the take.
    const RecordingProject live = makeProject("Live", Status::recording);
    const ProjectPackage package = writeTake(live, {"screen.mov"});
    timing->set("screen.mov", MediaType::video, {0.0, 4.1});
    const QByteArray before = dir.read("Library/Projects/Live/project.json");
    const RecordingProject asWritten = package.loadProject();
    test::FolderLockHolder recorder(package.directory());
    ASSERT_TRUE(recorder.holding());

    reload();
    // Scans again without the store, so the check holds for the static scan too and not only for
    // the store's reload.
    const ProjectStore::ScanResult direct =
        ProjectStore::scanProjects(projects, std::optional<QUuid>{}, *timing, writer);
    EXPECT_EQ(dir.read("Library/Projects/Live/project.json"), before);
    EXPECT_TRUE(store->recoveryReports().empty());
    EXPECT_TRUE(direct.recoveries.empty());
    ASSERT_TRUE(store->entry(live.id));
    // The entry equals the file as written, not a repaired copy.
    EXPECT_EQ(store->entry(live.id)->project, asWritten) << "listed as its record stands";
    ASSERT_EQ(direct.entries.size(), 1u);
    EXPECT_EQ(direct.entries[0].project, asWritten);

    // Killing the holder frees the lock, so the next reload repairs the take using the 4.1-second
    // screen end.
    recorder.kill();
    reload();
    EXPECT_EQ(package.loadProject().status, Status::recovered);
    ASSERT_EQ(store->recoveryReports().size(), 1u);
    EXPECT_EQ(store->recoveryReports()[0].projectID, live.id);
    EXPECT_EQ(store->recoveryReports()[0].duration, 4.1);
}

// The record a scan read may be older than the lock it then takes: a take
// whose final save came in between is listed as saved, neither repaired nor
// reported; one still "recording" under the lock is repaired from the record
// read under it.
TEST_F(StoreFixture, ATakeIsJudgedByItsRecordReadUnderTheLock) {
    // The scan's record "stale" still says recording, but the folder holds the final save with
    // status ready and a 12-second duration.
    RecordingProject stale = makeProject("Ended", Status::recording);
    RecordingProject saved = stale;
    saved.status = Status::ready;
    saved.duration = 12;
    const ProjectPackage ended = writeTake(saved, {"screen.mov"});
    timing->set("screen.mov", MediaType::video, {0.0, 12.0});
    const QByteArray before = dir.read("Library/Projects/Ended/project.json");
    // Judged from the record on disk under the lock, the take is returned as saved, with no report
    // and the file untouched.
    const ScannedTake afterTheEnd = recoverUnlessRecorded(stale, ended, *timing, writer);
    EXPECT_EQ(afterTheEnd.project, ended.loadProject());
    EXPECT_EQ(afterTheEnd.project.status, Status::ready);
    EXPECT_FALSE(afterTheEnd.report);
    EXPECT_EQ(dir.read("Library/Projects/Ended/project.json"), before);

    RecordingProject checkpoint = makeProject("Killed", Status::recording);
    RecordingProject older = checkpoint;
    // The file on disk has a chapter the older record lacks, so the repaired project's one chapter
    // shows the repair started from the file.
    checkpoint.chapters.push_back(Chapter{QUuid::createUuid(), 1.0, "Intro"});
    const ProjectPackage killed = writeTake(checkpoint, {"screen.mov"});
    const ScannedTake repaired = recoverUnlessRecorded(older, killed, *timing, writer);
    ASSERT_TRUE(repaired.report);
    EXPECT_EQ(repaired.project.status, Status::recovered);
    EXPECT_EQ(repaired.project.chapters.size(), 1u) << "repaired from the record read before the lock";
    // A fresh lock can be taken on the folder, so recoverUnlessRecorded released its own when it
    // finished.
    FolderLock probe;
    EXPECT_EQ(probe.tryLock(killed.directory()), FolderLock::Outcome::held) << "the repair let go of its lock";
}

// The folder of a take this process starts is locked before its first record
// is written and stays locked while the take is the active recording.
TEST_F(StoreFixture, ATakesFolderIsLockedFromItsFirstRecordWhileItIsActive) {
    // Probes the folder lock at the first write only; busy there means the store locked the folder
    // before writing any record.
    std::optional<FolderLock::Outcome> atTheFirstWrite;
    writer = [&](const QString& path, const QByteArray& data) {
        FolderLock probe;
        if (!atTheFirstWrite)
            atTheFirstWrite = probe.tryLock(QFileInfo(path).path());
        defaultProjectFileWriter()(path, data);
    };
    // Rebuilt because writer was just replaced.
    store = std::make_unique<ProjectStore>(projects, services());
    const RecordingProject take = makeProject("Take", Status::recording);
    const ProjectPackage package = store->createRecordingProject(take);
    EXPECT_EQ(atTheFirstWrite, FolderLock::Outcome::busy);
    EXPECT_EQ(store->activeRecordingProjectID(), take.id);
    FolderLock probe;
    EXPECT_EQ(probe.tryLock(package.directory()), FolderLock::Outcome::busy);
    // Setting the same id again keeps the lock; clearing it releases the folder, which the probe
    // then takes and gives back.
    store->setActiveRecordingProjectID(take.id);
    EXPECT_EQ(probe.tryLock(package.directory()), FolderLock::Outcome::busy) << "the same take stays locked";
    store->setActiveRecordingProjectID(std::nullopt);
    EXPECT_EQ(probe.tryLock(package.directory()), FolderLock::Outcome::held);
    probe.unlock();

    const RecordingProject next = makeProject("Take", Status::recording);
    const ProjectPackage nextPackage = store->createRecordingProject(next);
    EXPECT_NE(nextPackage, package);
    // Making any other id active releases the lock on the take that was active.
    store->setActiveRecordingProjectID(QUuid::createUuid());
    EXPECT_EQ(probe.tryLock(nextPackage.directory()), FolderLock::Outcome::held)
        << "another take became the active one";
}

// Only lowercase "screen" names with a .mov extension count, the unnumbered file comes first, and
// numbers sort by value, so 11 comes before 100.
TEST(ScreenSegments, OrderedByNumber) {
    test::TempDir dir;
    for (const char* name : {"screen-03.mov", "screen.mov", "screen-02.mov", "Screen-04.mov", "screen-05.mp4",
                             "screen-100.mov", "screen-11.mov"})
        dir.write(name, "x");
    EXPECT_EQ(listScreenSegmentFiles(dir.path()),
              (QStringList{"screen.mov", "screen-02.mov", "screen-03.mov", "screen-11.mov", "screen-100.mov"}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(listScreenSegmentFiles(dir.filePath("missing")).isEmpty());
}

// Only a folder directly inside the projects directory counts, whether written with "." or reached
// through a symbolic link; the projects directory itself, its parent, a deeper folder and ".." do
// not.
TEST(LibraryGuard, InsideOnlyDirectlyInProjects) {
    test::TempDir dir;
    const QString projects = dir.filePath("Lib/Projects");
    QDir().mkpath(projects + "/Demo/Sub");
    // The link makes a second path to the same projects directory, so the third check shows the
    // paths are compared after links are resolved.
    ASSERT_TRUE(QFile::link(dir.filePath("Lib"), dir.filePath("LinkToLib")));
    EXPECT_TRUE(isInsideLibrary(projects + "/Demo", projects));
    EXPECT_TRUE(isInsideLibrary(projects + "/./Demo", projects));
    EXPECT_TRUE(isInsideLibrary(dir.filePath("LinkToLib/Projects/Demo"), projects));
    EXPECT_FALSE(isInsideLibrary(projects, projects));
    EXPECT_FALSE(isInsideLibrary(dir.filePath("Lib"), projects));
    EXPECT_FALSE(isInsideLibrary(projects + "/Demo/Sub", projects));
    EXPECT_FALSE(isInsideLibrary(projects + "/..", projects));
}

// One message row: label, recovery status, dropped track names, and the expected text, or none
// when no message is shown.
struct MessageCase {
    const char* name;
    Status status;
    QStringList dropped;
    std::optional<QString> expected;
};

class RecoveryMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(RecoveryMessages, ReadAsWritten) {
    // A duration of 83 seconds is shown as "1:23" in the expected text, 60 + 23.
    const RecoveryReport report{QUuid::createUuid(), "Demo", GetParam().status, 83, GetParam().dropped};
    EXPECT_EQ(ProjectStore::recoveryMessage(report), GetParam().expected);
}

// Recovered messages name the safe screen time and the dropped tracks, "track" singular for one
// and "tracks" for several; failed gets its own text, and ready gets none.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryMessages,
    ::testing::Values(
        MessageCase{"twoDropped", Status::recovered, {"camera", "whiteboard"},
                    QString("Rendivo recovered “Demo”, which did not close normally. 1:23 of screen recording is safe; "
                            "the camera, whiteboard tracks were incomplete and left out.")},
        MessageCase{"oneDropped", Status::recovered, {"camera"},
                    QString("Rendivo recovered “Demo”, which did not close normally. 1:23 of screen recording is safe; "
                            "the camera track was incomplete and left out.")},
        MessageCase{"noneDropped", Status::recovered, {},
                    QString("Rendivo recovered “Demo”, which did not close normally. 1:23 of screen recording is safe.")},
        MessageCase{"failed", Status::failed, {},
                    QString("“Demo” did not close normally and no usable screen recording could be recovered. Its files "
                            "were kept in the library folder.")},
        MessageCase{"ready", Status::ready, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Two programs on one library folder: each store holds the copies it read,
// and none of its writes may put an older copy over a newer record.

#include "model/ErrorLog.h"
#include "model/Json.h"
#include "platform/FakeTrackTimingReader.h"
#include "platform/FolderLock.h"
#include "storage/ProjectStore.h"
#include "support/FolderLockHolder.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string_view>

using namespace rendivo;
using MediaType = TrackTimingReader::MediaType;
using Status = RecordingProject::Status;

namespace {

RecordingProject makeTake(const QString& name, Status status) {
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    project.modifiedAt = project.createdAt;
    project.status = status;
    project.duration = status == Status::recording ? 0.016 : 30;
    project.media.screen = QStringLiteral("screen.mov");
    project.source.pixelWidth = 1920;
    project.source.pixelHeight = 1080;
    project.source.frameRate = 30;
    return project;
}

struct SharedLibraryFixture : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<FakeTrackTimingReader> timing = std::make_shared<FakeTrackTimingReader>();
    QString projects = dir.filePath("Library/Projects");
    std::vector<QString> trashed;

    ProjectStore::Services services() {
        return {timing, defaultProjectFileWriter(), [this](const QString& path) {
                    trashed.push_back(path);
                    return QDir(path).removeRecursively();
                }};
    }
    std::unique_ptr<ProjectStore> openStore() { return std::make_unique<ProjectStore>(projects, services()); }
    static void reload(ProjectStore& store) { QCoro::waitFor(store.reload()); }

    // What the other program writes, the way its store or its take does.
    static void writeRecord(const ProjectPackage& package, const RecordingProject& project) {
        defaultProjectFileWriter()(package.projectFilePath(), json::encodeDocument(project));
    }
    ProjectPackage writeFolder(const RecordingProject& project) {
        const ProjectPackage package(QDir(projects).filePath(project.name));
        QDir().mkpath(package.directory());
        dir.write("Library/Projects/" + project.name + "/screen.mov", "movie");
        writeRecord(package, project);
        return package;
    }
    // The record as the other program's final save or editor leaves it:
    // finished, longer, stamped a little earlier (its clock need not agree
    // with ours; a stamp of this very millisecond could match the next one).
    static RecordingProject finished(RecordingProject project) {
        project.status = Status::ready;
        project.duration = 42.5;
        project.chapters.push_back(Chapter{QUuid::createUuid(), 3.0, "Theirs"});
        project.modifiedAt = QDateTime::currentDateTimeUtc().addSecs(-5);
        return project;
    }
};

// The case as a tester met it: A records, B lists the take while it runs,
// A finishes and quits, B renames the card it listed during the take. The
// record ends as A saved it with B's name, and A's next launch finds
// nothing to recover.
TEST_F(SharedLibraryFixture, ARenameAfterTheOtherProgramsTakeKeepsItsEnd) {
    std::unique_ptr<ProjectStore> a = openStore();
    const RecordingProject take = makeTake("Lesson", Status::recording);
    const ProjectPackage package = a->createRecordingProject(take);

    std::unique_ptr<ProjectStore> b = openStore();
    QSignalSpy elsewhere(b.get(), &ProjectStore::recordedElsewhereChanged);
    reload(*b);
    ASSERT_TRUE(b->entry(take.id));
    const ProjectStore::Entry listedDuringTheTake = *b->entry(take.id);
    EXPECT_EQ(listedDuringTheTake.project.status, Status::recording);
    EXPECT_TRUE(b->isRecordedElsewhere(take.id));
    EXPECT_EQ(elsewhere.count(), 1);
    EXPECT_TRUE(b->recoveryReports().empty());

    // A's final save, under the lock it holds on its own take.
    RecordingProject saved = take;
    saved.status = Status::ready;
    saved.duration = 42.5;
    EXPECT_EQ(a->save(saved, package), ProjectStore::SaveOutcome::written);
    a->setActiveRecordingProjectID(std::nullopt);
    a.reset();  // A quits

    b->rename(listedDuringTheTake, "Renamed in B");
    const RecordingProject onDisk = package.loadProject();
    EXPECT_EQ(onDisk.status, Status::ready);
    EXPECT_EQ(onDisk.duration, 42.5);
    EXPECT_EQ(onDisk.name, "Renamed in B");
    EXPECT_EQ(b->entry(take.id)->project, onDisk) << "B shows the record it wrote";
    EXPECT_FALSE(b->isRecordedElsewhere(take.id));
    EXPECT_FALSE(b->lastError());

    std::unique_ptr<ProjectStore> nextLaunch = openStore();
    reload(*nextLaunch);
    EXPECT_TRUE(nextLaunch->recoveryReports().empty());
    EXPECT_EQ(nextLaunch->entry(take.id)->project.status, Status::ready);
    EXPECT_EQ(nextLaunch->entry(take.id)->project.duration, 42.5);
}

enum class Operation { rename, editorSave, cardDelete };
enum class Disk { same, newer, recordedElsewhere };

struct WriteCase {
    std::string_view name;
    Operation operation;
    Disk disk;
    // What is on disk afterwards: B's change applied to the record on disk,
    // B's copy as a whole, or the record untouched.
    enum class Result { changeOnDiskRecord, bCopyWritten, untouched, trashed } result;
    const char* error;  // what lastError says, when anything
};

const WriteCase kWriteCases[] = {
    {"RenameOfTheSameRecord", Operation::rename, Disk::same, WriteCase::Result::changeOnDiskRecord, nullptr},
    {"RenameOfANewerRecord", Operation::rename, Disk::newer, WriteCase::Result::changeOnDiskRecord, nullptr},
    {"RenameOfATakeRecordedElsewhere", Operation::rename, Disk::recordedElsewhere, WriteCase::Result::untouched,
     "“Lesson” is being recorded, so it was kept as it is."},
    {"EditorSaveOfTheSameRecord", Operation::editorSave, Disk::same, WriteCase::Result::bCopyWritten, nullptr},
    {"EditorSaveOverANewerRecord", Operation::editorSave, Disk::newer, WriteCase::Result::untouched,
     "“Lesson” was changed by another program, so these changes were not saved."},
    {"EditorSaveOverATakeRecordedElsewhere", Operation::editorSave, Disk::recordedElsewhere,
     WriteCase::Result::untouched, "“Lesson” is being recorded, so it was kept as it is."},
    {"DeleteOfTheSameRecord", Operation::cardDelete, Disk::same, WriteCase::Result::trashed, nullptr},
    {"DeleteOfANewerRecord", Operation::cardDelete, Disk::newer, WriteCase::Result::trashed, nullptr},
    {"DeleteOfATakeRecordedElsewhere", Operation::cardDelete, Disk::recordedElsewhere, WriteCase::Result::untouched,
     "“Lesson” is being recorded, so it was kept as it is."},
};

class WritesAgainstTheDisk : public SharedLibraryFixture, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritesAgainstTheDisk, NeverPutAnOlderCopyOverANewerRecord) {
    const WriteCase& c = GetParam();
    const RecordingProject listed =
        makeTake("Lesson", c.disk == Disk::recordedElsewhere ? Status::recording : Status::ready);
    const ProjectPackage package = writeFolder(listed);
    std::unique_ptr<ProjectStore> b = openStore();
    std::optional<test::FolderLockHolder> recorder;
    if (c.disk == Disk::recordedElsewhere) {
        recorder.emplace(package.directory());
        ASSERT_TRUE(recorder->holding());
    }
    reload(*b);
    const ProjectStore::Entry entry = *b->entry(listed.id);

    RecordingProject theirs = listed;
    if (c.disk == Disk::newer)
        theirs = finished(listed);
    else if (c.disk == Disk::recordedElsewhere)
        theirs.duration = 6.0;  // a later checkpoint of the take, unstamped
    writeRecord(package, theirs);
    const QByteArray before = dir.read("Library/Projects/Lesson/project.json");
    const RecordingProject theirsRead = package.loadProject();

    ErrorLog::shared().clear();
    test::LogCapture log("projects");
    RecordingProject edited = entry.project;
    edited.edit.trimStart = 1.25;
    switch (c.operation) {
    case Operation::rename: b->rename(entry, "Renamed"); break;
    case Operation::editorSave: b->save(edited, entry.package); break;
    case Operation::cardDelete: b->deleteProject(entry); break;
    }

    switch (c.result) {
    case WriteCase::Result::changeOnDiskRecord: {
        RecordingProject expected = theirsRead;
        expected.name = "Renamed";
        RecordingProject now = package.loadProject();
        EXPECT_NE(now.modifiedAt, theirsRead.modifiedAt) << "stamped by the write";
        now.modifiedAt = expected.modifiedAt;
        EXPECT_EQ(now, expected) << "only the name changed";
        EXPECT_EQ(b->entry(listed.id)->project, package.loadProject());
        break;
    }
    case WriteCase::Result::bCopyWritten:
        EXPECT_EQ(package.loadProject().edit.trimStart, 1.25);
        EXPECT_EQ(b->entry(listed.id)->project, package.loadProject());
        break;
    case WriteCase::Result::untouched:
        EXPECT_EQ(dir.read("Library/Projects/Lesson/project.json"), before) << "the file to the byte";
        ASSERT_TRUE(b->entry(listed.id));
        EXPECT_EQ(b->entry(listed.id)->project, theirsRead) << "B shows the record on disk";
        EXPECT_TRUE(trashed.empty());
        break;
    case WriteCase::Result::trashed:
        EXPECT_EQ(trashed.size(), 1u) << "to the Trash, where nothing is lost";
        EXPECT_FALSE(b->entry(listed.id));
        break;
    }
    if (c.error) {
        ASSERT_TRUE(b->lastError());
        EXPECT_EQ(b->lastError()->description, QString::fromUtf8(c.error));
        ASSERT_FALSE(ErrorLog::shared().entries().empty());
        EXPECT_GE(log.lines().size(), 1) << "said in the projects log";
    } else {
        EXPECT_FALSE(b->lastError());
    }
    EXPECT_EQ(b->isRecordedElsewhere(listed.id), c.disk == Disk::recordedElsewhere);

    if (c.operation == Operation::editorSave && c.disk == Disk::newer) {
        // The entry now has the newer record, but the editor's copy is
        // still based on the older one: saving it again is refused again.
        EXPECT_EQ(b->save(edited, entry.package), ProjectStore::SaveOutcome::refused);
        EXPECT_EQ(dir.read("Library/Projects/Lesson/project.json"), before);
        // Made from the record shown now, a save goes through.
        RecordingProject fromNewer = b->entry(listed.id)->project;
        fromNewer.edit.trimStart = 2.5;
        EXPECT_EQ(b->save(fromNewer, entry.package), ProjectStore::SaveOutcome::written);
        EXPECT_EQ(package.loadProject().chapters, theirsRead.chapters);
        EXPECT_EQ(package.loadProject().edit.trimStart, 2.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WritesAgainstTheDisk, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A store saves one after another what it wrote itself, and its own take
// while it holds that take's folder.
TEST_F(SharedLibraryFixture, SavesBasedOnTheStoresOwnWritesGoThrough) {
    std::unique_ptr<ProjectStore> store = openStore();
    const RecordingProject take = makeTake("Own", Status::recording);
    const ProjectPackage package = store->createRecordingProject(take);
    RecordingProject checkpoint = take;
    checkpoint.duration = 4;
    writeRecord(package, checkpoint);  // the take's checkpoints go around the store
    RecordingProject end = take;
    end.status = Status::ready;
    end.duration = 5;
    EXPECT_EQ(store->save(end, package), ProjectStore::SaveOutcome::written) << "the take's own final save";
    store->setActiveRecordingProjectID(std::nullopt);

    for (int edit = 1; edit <= 3; ++edit) {
        RecordingProject next = store->entry(take.id)->project;
        next.edit.trimStart = edit;
        EXPECT_EQ(store->save(next, package), ProjectStore::SaveOutcome::written) << "edit " << edit;
    }
    EXPECT_EQ(package.loadProject().edit.trimStart, 3);
    EXPECT_FALSE(store->lastError());
}

// While another program records a take, its card is looked at again every
// couple of seconds; once the take is free, the store lists it as its
// program left it: saved, or recovered when that program died.
TEST_F(SharedLibraryFixture, ATakeRecordedElsewhereIsListedAsItEnds) {
    enum class End { saved, died };
    for (const End end : {End::saved, End::died}) {
        SCOPED_TRACE(end == End::saved ? "the other program saved it" : "the other program died");
        QDir(projects).removeRecursively();
        const RecordingProject take = makeTake("Live", Status::recording);
        const ProjectPackage package = writeFolder(take);
        timing->set("screen.mov", MediaType::video, {0.0, 8.0});
        std::optional<test::FolderLockHolder> recorder(std::in_place, package.directory());
        ASSERT_TRUE(recorder->holding());
        std::unique_ptr<ProjectStore> store = openStore();
        reload(*store);
        ASSERT_TRUE(store->isRecordedElsewhere(take.id));

        store->checkRecordedElsewhere();
        EXPECT_EQ(store->entry(take.id)->project.status, Status::recording) << "still held: left alone";
        EXPECT_TRUE(store->isRecordedElsewhere(take.id));

        if (end == End::saved)
            writeRecord(package, finished(take));
        recorder.reset();
        QSignalSpy changed(store.get(), &ProjectStore::entriesChanged);
        if (end == End::saved) {
            // Nobody asks: the store's own timer finds it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !store->isRecordedElsewhere(take.id); },
                                        10 * ProjectStore::kRecordedElsewhereCheckMs));
            EXPECT_EQ(store->entry(take.id)->project, package.loadProject());
            EXPECT_EQ(store->entry(take.id)->project.status, Status::ready);
            EXPECT_TRUE(store->recoveryReports().empty());
        } else {
            store->checkRecordedElsewhere();
            EXPECT_FALSE(store->isRecordedElsewhere(take.id));
            EXPECT_EQ(store->entry(take.id)->project.status, Status::recovered);
            EXPECT_EQ(package.loadProject().status, Status::recovered);
            ASSERT_EQ(store->recoveryReports().size(), 1u);
            EXPECT_EQ(store->recoveryReports()[0].duration, 8.0);
        }
        EXPECT_GE(changed.count(), 1);
    }
}

}  // namespace

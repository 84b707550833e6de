/*
 * Exercises HomeModel over a real ProjectStore kept in a temporary directory. HomeFixture builds
 * the store with a fake track timing reader and a trash callback the test can make refuse. It then
 * builds the model on that store and, unless told not to, awaits the first listing. Table-driven
 * cases check the visible entries, titles, empty states, drops and permission banners. Separate
 * tests drive the folder and rename sheets, the delete confirmations, the refusals while a take
 * records, and the recovery and migration banners, all through the model's public calls.
 */
#include "HomeTestSupport.h"

#include "app/HomeModel.h"
#include "model/Json.h"
#include "platform/FakeTrackTimingReader.h"
#include "support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace rendivo::test {
namespace {

using Entry = ProjectStore::Entry;

// A fixed UTC instant, so every creation and modification time below is a whole number of minutes
// after it and orders are deterministic.
const QDateTime kEpoch = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// One project to create: its name, when it was created and modified in minutes after kEpoch, and
// its duration in seconds for the duration sort.
struct ProjectLayout {
    QString name;
    int createdMinute = 0;   // minutes after kEpoch
    int modifiedMinute = -1;  // -1: the creation time
    double duration = 10;
};

// A store on a temporary library whose Trash the test decides about. The
// library is listed (empty) unless the test lists it itself.
class HomeFixture {
public:
    // notYet skips the first reload, so a test can look at the model before the store has listed
    // anything.
    enum class Listing { listed, notYet };

    // The store is built from dir and the model from store, so the fields at the end of the class
    // must stay declared in the order dir, trashRefuses, store, model.
    explicit HomeFixture(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates),
                         Listing listing = Listing::listed)
        : store(dir.filePath(QStringLiteral("Library/Projects")),
                ProjectStore::Services{std::make_shared<FakeTrackTimingReader>(), {},
                                       [this](const QString& path) {
                                           // The trash callback reads trashRefuses at each call,
                                           // so a test can flip it after construction. When it
                                           // refuses, nothing is removed and false is returned.
                                           return !trashRefuses && QDir(path).removeRecursively();
                                       }}),
          model(store, locale) {
        // QCoro::waitFor runs the reload to its end, so the test body starts with a listed, empty
        // library.
        if (listing == Listing::listed)
            QCoro::waitFor(store.reload());
    }

    // Created in the order given; the store lists the latest created first.
    Entry add(const ProjectLayout& layout) {
        // Every project is created ready with a fresh id, so two adds never collide even with
        // equal names.
        RecordingProject project;
        project.id = QUuid::createUuid();
        project.name = layout.name;
        project.createdAt = kEpoch.addSecs(60 * layout.createdMinute);
        // A negative modifiedMinute falls back to the creation minute. For example, {"P01", 1,
        // 100} is created at 09:01 and modified at 10:40.
        project.modifiedAt = kEpoch.addSecs(60 * (layout.modifiedMinute < 0 ? layout.createdMinute : layout.modifiedMinute));
        project.duration = layout.duration;
        project.status = Status::ready;
        // The store writes the package on disk. The returned Entry pairs the project with that
        // package so tests can request its delete or rename.
        const ProjectPackage package = store.createProject(project);
        return Entry{project, package};
    }

    // The names of the model's visible entries in the model's order, so whole orderings compare as
    // one QStringList.
    QStringList visibleNames() const {
        QStringList names;
        for (const Entry& e : model.visibleEntries())
            names << e.project.name;
        return names;
    }

    TempDir dir;
    // Read by the trash callback at the moment of each delete, not when the fixture is built.
    bool trashRefuses = false;
    ProjectStore store;
    HomeModel model;
};

// For 13 projects, P01 is created at minute 1 but modified at minute 100, and P02 has the oldest
// modification (minute 2). A twelve-item Recent view therefore drops P02 and keeps P01.
std::vector<ProjectLayout> numbered(int count) {
    // P01 is modified last, P02 first: the creation and modification orders differ.
    std::vector<ProjectLayout> layouts;
    for (int i = 1; i <= count; ++i)
        layouts.push_back({QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), i, i == 1 ? 100 : i});
    return layouts;
}

// Formats numbers the same way as numbered(), so expected lists can be given as plain numbers.
QStringList pNames(std::initializer_list<int> numbers) {
    QStringList names;
    for (int n : numbers)
        names << QStringLiteral("P%1").arg(n, 2, 10, QLatin1Char('0'));
    return names;
}

// One row of the visible-entries table: the projects to add, then the selection, search and sort
// applied in that order, and the names expected.
struct VisibleCase {
    std::string_view name;
    std::vector<ProjectLayout> projects;
    LibrarySelection selection = LibrarySelection::all();
    QString search;
    HomeSortOrder sort = HomeSortOrder::recent;
    QStringList expected;
};

// Worked outcomes: creation minutes A1, B3, C2 give B, C, A, newest created first. In the two
// Recent cases P02 is dropped, and the rest sorts by creation (P01 last) or by name (P01 first).
// "take" matches both "Take 1" and "RETAKE", but "café" does not match "Cafe". A lone space is
// searched as given and matches only "Take 1". Equal durations keep the store's
// newest-created-first order.
const VisibleCase kVisibleCases[] = {
    {"EmptyLibrary", {}, LibrarySelection::all(), {}, HomeSortOrder::recent, {}},
    {"AllInCreationOrder", {{"A", 1}, {"B", 3}, {"C", 2}}, LibrarySelection::all(), {}, HomeSortOrder::recent,
     {"B", "C", "A"}},
    {"RecentKeepsTheTwelveLatestModifiedByCreation", numbered(13), LibrarySelection::recent(), {}, HomeSortOrder::recent,
     pNames({13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 1})},
    {"RecentKeepsTheTwelveLatestModifiedByName", numbered(13), LibrarySelection::recent(), {}, HomeSortOrder::name,
     pNames({1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})},
    {"SearchIgnoresCase", {{"Take 1", 1}, {"RETAKE", 2}, {"Demo", 3}}, LibrarySelection::all(), "take",
     HomeSortOrder::recent, {"RETAKE", "Take 1"}},
    {"SearchKeepsDiacritics", {{"Café", 1}, {"Cafe", 2}}, LibrarySelection::all(), "café", HomeSortOrder::recent,
     {"Café"}},
    {"SearchIsNotTrimmed", {{"Take 1", 1}, {"Demo", 2}}, LibrarySelection::all(), " ", HomeSortOrder::recent,
     {"Take 1"}},
    {"SearchMatchingNothing", {{"Take 1", 1}}, LibrarySelection::recent(), "zzz", HomeSortOrder::recent, {}},
    {"NameComparesDigitsByValue", {{"Take 10", 1}, {"take 2", 2}, {"Take 1", 3}}, LibrarySelection::all(), {},
     HomeSortOrder::name, {"Take 1", "take 2", "Take 10"}},
    {"DurationLongestFirst", {{"Short", 1, -1, 5}, {"Long", 2, -1, 50}, {"Mid", 3, -1, 20}}, LibrarySelection::all(),
     {}, HomeSortOrder::duration, {"Long", "Mid", "Short"}},
    {"EqualDurationsKeepTheStoreOrder", {{"Earlier", 1, -1, 30}, {"Later", 2, -1, 30}}, LibrarySelection::all(), {},
     HomeSortOrder::duration, {"Later", "Earlier"}},
    {"GoneFolderListsNothing", {{"A", 1}}, LibrarySelection::folder(QUuid::createUuid()), {}, HomeSortOrder::recent,
     {}},
};

class VisibleEntriesTest : public ::testing::TestWithParam<VisibleCase> {};

// Each case gets a fresh fixture, so projects from one case never leak into another.
TEST_P(VisibleEntriesTest, ListsTheSelectionSearchedAndSorted) {
    const VisibleCase& c = GetParam();
    HomeFixture home;
    for (const ProjectLayout& layout : c.projects)
        home.add(layout);
    home.model.setSelection(c.selection);
    home.model.setSearch(c.search);
    home.model.setSort(c.sort);
    EXPECT_EQ(home.visibleNames(), c.expected);
    // The sidebar's count is the whole library, whatever the search.
    EXPECT_EQ(home.model.allProjectsCount(), int(c.projects.size()));
}

// The case names become the test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(HomeModel, VisibleEntriesTest, ::testing::ValuesIn(kVisibleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TitleCase {
    std::string_view name;
    // goneFolder selects a freshly made id that no folder in the store has.
    enum class Pick { all, recent, existingFolder, goneFolder } pick;
    QString search;
    QString title;
    HomeEmptyState empty;
};

// A search replaces the empty state with the magnifying-glass one and no message, while the title
// still follows the selection. A folder id the store does not know is titled "Folder" but keeps
// the folder empty state.
const TitleCase kTitleCases[] = {
    {"All", TitleCase::Pick::all, {}, "All Projects",
     {"film.stack", "Record your first clip.", QStringLiteral("Your recordings appear here and stay editable.")}},
    {"Recent", TitleCase::Pick::recent, {}, "Recent", {"clock", "Nothing recent.", std::nullopt}},
    {"Folder", TitleCase::Pick::existingFolder, {}, "Work",
     {"folder", "No projects in this folder.", QStringLiteral("Drag a project here from All Projects.")}},
    {"GoneFolder", TitleCase::Pick::goneFolder, {}, "Folder",
     {"folder", "No projects in this folder.", QStringLiteral("Drag a project here from All Projects.")}},
    {"SearchInAFolder", TitleCase::Pick::existingFolder, "x", "Work",
     {"magnifyingglass", "No matching projects.", std::nullopt}},
    {"SearchInAll", TitleCase::Pick::all, "x", "All Projects", {"magnifyingglass", "No matching projects.", std::nullopt}},
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, TitleAndEmptyStateFollowTheSelection) {
    const TitleCase& c = GetParam();
    HomeFixture home;
    // The Work folder is made in every case so existingFolder has a real id. No projects are
    // added, so each selection shows nothing.
    const ProjectCollection work = home.store.createFolder(QStringLiteral("Work"));
    switch (c.pick) {
    case TitleCase::Pick::all: home.model.setSelection(LibrarySelection::all()); break;
    case TitleCase::Pick::recent: home.model.setSelection(LibrarySelection::recent()); break;
    case TitleCase::Pick::existingFolder: home.model.setSelection(LibrarySelection::folder(work.id)); break;
    case TitleCase::Pick::goneFolder: home.model.setSelection(LibrarySelection::folder(QUuid::createUuid())); break;
    }
    home.model.setSearch(c.search);
    EXPECT_TRUE(home.model.visibleEntries().empty());
    EXPECT_EQ(home.model.libraryTitle(), c.title);
    EXPECT_EQ(home.model.emptyState(), c.empty);
}

INSTANTIATE_TEST_SUITE_P(HomeModel, TitleTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Until the store has listed the library (the start-up scan is still
// running), neither a count nor an empty state claims anything about it,
// whatever the selection or the search; the listing's result then decides.
TEST(HomeModel, ALibraryNotListedYetClaimsNoCountAndNoEmptyState) {
    // notYet leaves the store unlisted, which is the state during the start-up scan.
    HomeFixture home(QLocale(QLocale::English, QLocale::UnitedStates), HomeFixture::Listing::notYet);
    const ProjectCollection work = home.store.createFolder(QStringLiteral("Work"));
    RecordingProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("On disk");
    project.createdAt = kEpoch;
    project.modifiedAt = kEpoch;
    // The project.json is written straight to disk rather than through the store, so only the
    // later reload can find it.
    const QString folder = QDir(home.store.projectsDirectory()).filePath(QStringLiteral("On disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    defaultProjectFileWriter()(folder + QStringLiteral("/project.json"), json::encodeDocument(project));
    // Filed before the listing. The expected folder count of 1 after the reload shows this filing
    // survives the scan.
    home.model.moveProject(project.id, work.id);
    // Created after the set-up, so the spy counts only changes caused by the reload and the
    // library change.
    QSignalSpy library(&home.model, &HomeModel::libraryChanged);

    // Tries all three selections, each with and without a search. Afterwards it restores All with
    // no search so the checks that follow start from the default view.
    const auto claimsNothing = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(home.model.isLibraryListed());
        EXPECT_EQ(home.model.allProjectsCount(), std::nullopt);
        EXPECT_EQ(home.model.folderCount(work.id), std::nullopt);
        for (const LibrarySelection& selection :
             {LibrarySelection::all(), LibrarySelection::recent(), LibrarySelection::folder(work.id)})
            for (const QString& search : {QString(), QStringLiteral("zzz")}) {
                home.model.setSelection(selection);
                home.model.setSearch(search);
                EXPECT_TRUE(home.model.visibleEntries().empty());
                EXPECT_FALSE(home.model.emptyState().has_value());
            }
        home.model.setSelection(LibrarySelection::all());
        home.model.setSearch({});
    };
    claimsNothing("before the first listing");

    // The listing now decides: one project, filed in Work, visible under All.
    QCoro::waitFor(home.store.reload());
    EXPECT_TRUE(home.model.isLibraryListed());
    EXPECT_GE(library.count(), 1);
    EXPECT_EQ(home.model.allProjectsCount(), 1);
    EXPECT_EQ(home.model.folderCount(work.id), 1);
    EXPECT_EQ(home.visibleNames(), QStringList{"On disk"});
    // Once the library is listed, a search that matches nothing does produce its empty state.
    home.model.setSearch(QStringLiteral("zzz"));
    ASSERT_TRUE(home.model.emptyState().has_value());
    EXPECT_EQ(home.model.emptyState()->title, QStringLiteral("No matching projects."));
    home.model.setSearch({});

    // Another library folder: the entries of the previous one are no
    // listing of it.
    library.clear();
    // After switching to a different library directory, the test expects the count to return to
    // unknown and no empty state to appear.
    home.store.changeLibraryFolder(home.dir.filePath(QStringLiteral("Other/Projects")));
    EXPECT_GE(library.count(), 1);
    EXPECT_EQ(home.model.allProjectsCount(), std::nullopt);
    EXPECT_FALSE(home.model.emptyState().has_value());
}

TEST(HomeModel, SortOrderTextsMatchExactly) {
    // Each of the three orders must survive a round trip through its text.
    for (HomeSortOrder order : {HomeSortOrder::recent, HomeSortOrder::name, HomeSortOrder::duration})
        EXPECT_EQ(sortOrderFromText(sortOrderText(order)), order);
    EXPECT_EQ(sortOrderText(HomeSortOrder::duration), QStringLiteral("Duration"));
    // Parsing is exact: a lower-case name or a trailing space is rejected.
    EXPECT_EQ(sortOrderFromText(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(sortOrderFromText(QStringLiteral("Recent ")), std::nullopt);
}

TEST(HomeModel, FoldersWithEqualSortOrdersAreListedOldestFirst) {
    HomeFixture home;
    // The index is edited directly, so the folders' creation times and sort orders are exactly
    // those given here.
    LibraryIndex& index = home.store.mutableIndex();
    const auto folder = [](const char* name, int minute, qint64 order) {
        return ProjectCollection{QUuid::createUuid(), QString::fromUtf8(name), kEpoch.addSecs(60 * minute), order};
    };
    // The folders are inserted out of order on purpose. The expected order is ascending sort
    // order, then oldest created first among equals: First (order 0), Older (order 1, minute 1),
    // Newer (order 1, minute 5), Later order (order 2).
    index.collections = {folder("Newer", 5, 1), folder("Later order", 0, 2), folder("Older", 1, 1),
                         folder("First", 9, 0)};
    QStringList names;
    for (const ProjectCollection& f : home.model.sortedFolders())
        names << f.name;
    EXPECT_EQ(names, (QStringList{"First", "Older", "Newer", "Later order"}));
}

struct DropCase {
    std::string_view name;
    QStringList texts;  // "$A" and "$B" stand for the two projects' ids
    bool accepted;
    bool aFiled;
    bool bFiled;
};

// accepted is true when at least one text is filed. A lower-case id is filed. An id in braces or
// with a leading space is not. Texts that fail to parse do not stop the ids after them.
const DropCase kDropCases[] = {
    {"BadTextThenId", {"not an id", "$A"}, true, true, false},
    {"OnlyBadTexts", {"not an id", "", "{$A}"}, false, false, false},
    {"LowerCaseId", {"$a"}, true, true, false},
    {"SeveralIds", {"$B", "junk", "$A"}, true, true, true},
    {"IdWithSpaces", {" $A"}, false, false, false},
};

class DropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropTest, FilesEveryTextThatReadsAsAnId) {
    const DropCase& c = GetParam();
    HomeFixture home;
    const Entry a = home.add({"A", 1});
    const Entry b = home.add({"B", 2});
    const ProjectCollection work = home.store.createFolder(QStringLiteral("Work"));
    QStringList texts;
    // QString::replace is case-sensitive by default, so "$A" and "$a" are replaced separately.
    for (QString text : c.texts) {
        text.replace(QStringLiteral("$A"), json::uuidToText(a.project.id));
        text.replace(QStringLiteral("$a"), json::uuidToText(a.project.id).toLower());
        text.replace(QStringLiteral("$B"), json::uuidToText(b.project.id));
        texts << text;
    }
    // The return value reports whether anything was filed. The checks that follow show which of
    // the two projects were filed.
    EXPECT_EQ(home.model.fileDroppedProjects(texts, work.id), c.accepted);
    EXPECT_EQ(home.model.folderOf(a.project.id) == work.id, c.aFiled);
    EXPECT_EQ(home.model.folderOf(b.project.id) == work.id, c.bFiled);
    // The folder count must equal the number of projects the case files.
    EXPECT_EQ(home.model.folderCount(work.id), int(c.aFiled) + int(c.bFiled));
}

INSTANTIATE_TEST_SUITE_P(HomeModel, DropTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeModel, FilingMovesAProjectBetweenFoldersAndOut) {
    HomeFixture home;
    const Entry demo = home.add({"Demo", 1});
    const ProjectCollection a = home.store.createFolder(QStringLiteral("A"));
    const ProjectCollection b = home.store.createFolder(QStringLiteral("B"));
    // Filing into B after A moves the project, so A's count drops back to 0.
    ASSERT_TRUE(home.model.fileDroppedProjects({json::uuidToText(demo.project.id)}, a.id));
    ASSERT_TRUE(home.model.fileDroppedProjects({json::uuidToText(demo.project.id)}, b.id));
    EXPECT_EQ(home.model.folderCount(a.id), 0);
    EXPECT_EQ(home.model.folderCount(b.id), 1);
    home.model.setSelection(LibrarySelection::folder(b.id));
    EXPECT_EQ(home.visibleNames(), QStringList{"Demo"});
    home.model.moveProject(demo.project.id, std::nullopt);  // "Remove from Folder"
    EXPECT_EQ(home.model.folderCount(b.id), 0);
    // After removal the project belongs to no folder, so the folder selection shows nothing.
    EXPECT_EQ(home.model.folderOf(demo.project.id), std::nullopt);
    EXPECT_TRUE(home.visibleNames().isEmpty());
}

TEST(HomeModel, NewFolderSheetCreatesAndSelectsTheFolder) {
    HomeFixture home;
    // Leftover text from an earlier sheet must be cleared when a new folder sheet opens.
    home.model.setRenameText(QStringLiteral("left over"));
    home.model.startNewFolder();
    ASSERT_TRUE(home.model.folderSheet());
    // A new-folder sheet is identified as "create"; a rename sheet uses the folder's id as text.
    EXPECT_EQ(home.model.folderSheet()->identity(), QStringLiteral("create"));
    EXPECT_TRUE(home.model.renameText().isEmpty());
    home.model.cancelFolderSheet();
    EXPECT_FALSE(home.model.folderSheet());
    // Cancelling the sheet creates no folder.
    EXPECT_TRUE(home.store.index().collections.empty());

    home.model.startNewFolder();
    // The padded name is saved trimmed, as "Work".
    home.model.setRenameText(QStringLiteral("  Work  "));
    home.model.saveFolderSheet();
    EXPECT_FALSE(home.model.folderSheet());
    ASSERT_EQ(home.store.index().collections.size(), 1u);
    const ProjectCollection work = home.store.index().collections.front();
    EXPECT_EQ(work.name, QStringLiteral("Work"));
    // Saving a new folder also selects it, so the view shows its empty state at once.
    EXPECT_EQ(home.model.selection(), LibrarySelection::folder(work.id));
    EXPECT_EQ(home.model.emptyState()->title, QStringLiteral("No projects in this folder."));

    // The rename sheet is pre-filled with the folder's current name.
    home.model.startRenameFolder(work);
    EXPECT_EQ(home.model.folderSheet()->identity(), json::uuidToText(work.id));
    EXPECT_EQ(home.model.renameText(), QStringLiteral("Work"));
    home.model.setRenameText(QStringLiteral("Clients"));
    home.model.saveFolderSheet();
    EXPECT_EQ(home.model.libraryTitle(), QStringLiteral("Clients"));
}

TEST(HomeModel, DeletingTheSelectedFolderSelectsAllAndKeepsItsProjects) {
    HomeFixture home;
    const Entry demo = home.add({"Demo", 1});
    const ProjectCollection work = home.store.createFolder(QStringLiteral("Work"));
    home.model.moveProject(demo.project.id, work.id);
    home.model.setSelection(LibrarySelection::folder(work.id));

    EXPECT_EQ(HomeModel::folderDeleteTitle(work.name), QStringLiteral("Delete folder “Work”?"));
    EXPECT_EQ(HomeModel::folderDeleteMessage(), QStringLiteral("The projects in it are kept and go back to All Projects."));
    home.model.requestFolderDelete(work);
    // Cancelling keeps both the folder and the selection pointing at it.
    home.model.cancelFolderDelete();
    EXPECT_FALSE(home.model.pendingFolderDelete());
    EXPECT_EQ(home.store.index().collections.size(), 1u);
    EXPECT_EQ(home.model.selection(), LibrarySelection::folder(work.id));

    home.model.requestFolderDelete(work);
    // Confirming removes the folder, returns the selection to All, and keeps the project, now
    // unfiled.
    home.model.confirmFolderDelete();
    EXPECT_FALSE(home.model.pendingFolderDelete());
    EXPECT_TRUE(home.store.index().collections.empty());
    EXPECT_EQ(home.model.selection(), LibrarySelection::all());
    EXPECT_EQ(home.visibleNames(), QStringList{"Demo"});
    EXPECT_EQ(home.model.folderOf(demo.project.id), std::nullopt);
}

TEST(HomeModel, DeletingAnotherFolderKeepsTheSelection) {
    HomeFixture home;
    const ProjectCollection work = home.store.createFolder(QStringLiteral("Work"));
    const ProjectCollection other = home.store.createFolder(QStringLiteral("Other"));
    home.model.setSelection(LibrarySelection::folder(work.id));
    // Deleting a folder that is not selected leaves the selection alone.
    home.model.requestFolderDelete(other);
    home.model.confirmFolderDelete();
    EXPECT_EQ(home.model.selection(), LibrarySelection::folder(work.id));
}

TEST(HomeModel, ProjectDeleteFollowsTheConfirmationAndTheTrash) {
    HomeFixture home;
    const Entry demo = home.add({"Demo", 1});
    EXPECT_EQ(HomeModel::deleteTitle(demo.project.name), QStringLiteral("Delete “Demo”?"));
    EXPECT_EQ(HomeModel::deleteMessage(),
              QStringLiteral("The recording and all of its source files will be moved to the Trash."));

    home.model.requestDelete(demo);
    home.model.cancelDelete();
    EXPECT_FALSE(home.model.pendingDelete());
    EXPECT_EQ(home.visibleNames(), QStringList{"Demo"});

    // With the trash refusing, confirming still closes the confirmation, but the project stays
    // listed and its directory stays on disk.
    home.trashRefuses = true;
    home.model.requestDelete(demo);
    home.model.confirmDelete();
    EXPECT_FALSE(home.model.pendingDelete());
    EXPECT_EQ(home.visibleNames(), QStringList{"Demo"});
    EXPECT_TRUE(QFileInfo::exists(demo.package.directory()));

    // The same request succeeds once the trash accepts it.
    home.trashRefuses = false;
    home.model.requestDelete(demo);
    home.model.confirmDelete();
    EXPECT_TRUE(home.visibleNames().isEmpty());
}

TEST(HomeModel, RenameSheetSavesThroughTheStore) {
    HomeFixture home;
    const Entry demo = home.add({"Demo", 1});
    QSignalSpy dialogs(&home.model, &HomeModel::dialogsChanged);
    home.model.startRename(demo);
    EXPECT_EQ(home.model.renameText(), QStringLiteral("Demo"));
    ASSERT_TRUE(home.model.renaming());
    // A name made only of whitespace closes the sheet and leaves the project's name unchanged.
    home.model.setRenameText(QStringLiteral(" \t "));
    home.model.saveRename();  // a blank name is ignored by the store
    EXPECT_FALSE(home.model.renaming());
    EXPECT_EQ(home.visibleNames(), QStringList{"Demo"});

    // The second rename starts from the entry the store holds now.
    home.model.startRename(home.store.entries().front());
    home.model.setRenameText(QStringLiteral("Lesson"));
    home.model.saveRename();
    EXPECT_EQ(home.visibleNames(), QStringList{"Lesson"});
    // Four changes in total: the sheet opened and closed, twice.
    EXPECT_EQ(dialogs.count(), 4);
}

// A take that begins while the sheet or the confirmation is open: the save
// and the confirmation are refused too, with the same alert.
TEST(HomeModel, ATakeBegunWhileASheetIsOpenRefusesItsSave) {
    HomeFixture home;
    const Entry demo = home.add({"Demo", 1});
    QSignalSpy dialogs(&home.model, &HomeModel::dialogsChanged);
    EXPECT_EQ(HomeModel::refusalTitle(), QStringLiteral("Recording in progress"));

    home.model.startRename(demo);
    home.model.setRenameText(QStringLiteral("Lesson"));
    // The recording starts after the sheet has opened, so only the save can notice it.
    home.store.setActiveRecordingProjectID(demo.project.id);
    home.model.saveRename();
    EXPECT_FALSE(home.model.renaming());
    ASSERT_TRUE(home.model.refusal());
    // The refusal message names the project being recorded.
    EXPECT_EQ(*home.model.refusal(), HomeModel::refusalMessage(QStringLiteral("Demo")));
    EXPECT_EQ(home.visibleNames(), QStringList{"Demo"});
    home.model.dismissRefusal();
    EXPECT_FALSE(home.model.refusal());

    // The delete request is made while nothing records. The recording begins before the
    // confirmation, and the confirmation is refused too.
    home.store.setActiveRecordingProjectID(std::nullopt);
    home.model.requestDelete(demo);
    home.store.setActiveRecordingProjectID(demo.project.id);
    home.model.confirmDelete();
    EXPECT_FALSE(home.model.pendingDelete());
    EXPECT_TRUE(home.model.refusal());
    EXPECT_EQ(home.visibleNames(), QStringList{"Demo"});
    EXPECT_TRUE(QFileInfo::exists(demo.package.directory()));
    // rename sheet open, closed, refusal, dismissed, confirmation open, closed, refusal
    EXPECT_EQ(dialogs.count(), 7);
}

// Permission statuses by kind, and whether the banner should be shown for them.
struct PermissionCase {
    std::string_view name;
    std::map<PermissionKind, PermissionStatus> statuses;
    bool shown;
};

// Only a granted Screen Recording hides the banner. A missing entry, a granted camera, an
// undetermined status and a denial all show it.
const PermissionCase kPermissionCases[] = {
    {"NoneRead", {}, true},
    {"OthersGranted", {{PermissionKind::camera, PermissionStatus::granted}}, true},
    {"NotDetermined", {{PermissionKind::screenRecording, PermissionStatus::notDetermined}}, true},
    {"Denied", {{PermissionKind::screenRecording, PermissionStatus::denied}}, true},
    {"Granted", {{PermissionKind::screenRecording, PermissionStatus::granted}}, false},
};

class PermissionBannerTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionBannerTest, ShowsUntilScreenRecordingIsGranted) {
    // A static call on the statuses alone, so no fixture is needed.
    const std::optional<HomeBanner> banner = HomeModel::permissionBanner(GetParam().statuses);
    ASSERT_EQ(banner.has_value(), GetParam().shown);
    if (banner) {
        EXPECT_EQ(banner->text, QStringLiteral("Screen Recording permission is required before recording."));
        EXPECT_EQ(banner->buttons, QStringList{"Review Permissions"});
        EXPECT_EQ(banner->tint, HomeBanner::Tint::warning);
    }
}

INSTANTIATE_TEST_SUITE_P(HomeModel, PermissionBannerTest, ::testing::ValuesIn(kPermissionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeModel, RecoveryBannersOfferOpenOnlyForAListedRecoveredTake) {
    const QUuid listed = QUuid::createUuid();
    // Kept is recovered and listed. Gone is recovered but not listed. Broken is listed but failed.
    // The 65 given for Kept appears in its banner text as 1:05.
    const std::vector<RecoveryReport> reports{
        {listed, "Kept", Status::recovered, 65, {}},
        {QUuid::createUuid(), "Gone", Status::recovered, 5, {"camera"}},
        {listed, "Broken", Status::failed, 0, {}},
    };
    // The predicate says which ids the library lists. Open is offered only when a report is both
    // recovered and listed.
    const auto banners = HomeModel::recoveryBanners(reports, [&](const QUuid& id) { return id == listed; });
    ASSERT_EQ(banners.size(), 3u);
    EXPECT_EQ(banners[0].buttons, (QStringList{"Open", "OK"}));
    EXPECT_EQ(banners[0].tint, HomeBanner::Tint::warning);
    EXPECT_EQ(banners[0].symbol, QStringLiteral("arrow.uturn.backward.circle.fill"));
    EXPECT_EQ(banners[0].text, QStringLiteral("Rendivo recovered “Kept”, which did not close normally. 1:05 of screen "
                                              "recording is safe."));
    EXPECT_EQ(banners[1].buttons, QStringList{"OK"});
    EXPECT_EQ(banners[2].buttons, QStringList{"OK"});
    // A failed take is shown with destructive tint and symbol colour; a recovered one is shown
    // with warning tint.
    EXPECT_EQ(banners[2].tint, HomeBanner::Tint::destructive);
    EXPECT_EQ(banners[2].symbolColor, HomeBanner::SymbolColor::destructive);
}

TEST(HomeModel, MigrationBannerOnlyWithAMessage) {
    LibraryMigration::Report report;
    // A default report has no message, so there is no banner, and none without a report either.
    EXPECT_FALSE(HomeModel::migrationBanner(report));
    EXPECT_FALSE(HomeModel::migrationBanner(std::nullopt));
    report.outcome = LibraryMigration::Report::Merged{2, {"Demo"}, {}};
    report.newRoot = QStringLiteral("/home/u/Videos/Rendivo");
    std::optional<HomeBanner> banner = HomeModel::migrationBanner(report);
    ASSERT_TRUE(banner);
    // The banner's text is the report's own message, not a separate wording.
    EXPECT_EQ(banner->text, report.message());
    EXPECT_EQ(banner->buttons, (QStringList{"Reveal", "OK"}));
    EXPECT_EQ(banner->symbolColor, HomeBanner::SymbolColor::warning);
    report.outcome = LibraryMigration::Report::Renamed{};
    // A Renamed outcome changes the symbol to a folder and the symbol colour to accent.
    banner = HomeModel::migrationBanner(report);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->symbol, QStringLiteral("folder"));
    EXPECT_EQ(banner->symbolColor, HomeBanner::SymbolColor::accent);
}

}  // namespace
}  // namespace rendivo::test

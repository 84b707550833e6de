#pragma once

#include "model/Permission.h"
#include "storage/LibraryMigration.h"
#include "storage/ProjectStore.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace rendivo {

// What the sidebar selects: every project, the recently modified ones, or one folder.
class LibrarySelection {
public:
    enum class Case { all, recent, folder };

    static LibrarySelection all() { return LibrarySelection(Case::all, {}); }
    static LibrarySelection recent() { return LibrarySelection(Case::recent, {}); }
    static LibrarySelection folder(const QUuid& folderID) { return LibrarySelection(Case::folder, folderID); }

    Case kind() const { return m_case; }
    bool is(Case c) const { return m_case == c; }
    // The folder of a folder selection; null otherwise.
    const QUuid& folderID() const { return m_folderID; }
    bool isFolder(const QUuid& folderID) const { return m_case == Case::folder && m_folderID == folderID; }

    bool operator==(const LibrarySelection&) const = default;

private:
    LibrarySelection(Case c, const QUuid& folderID) : m_case(c), m_folderID(folderID) {}
    Case m_case = Case::all;
    QUuid m_folderID;
};

// The grid's order; the picker lists the cases in this order.
enum class HomeSortOrder { recent, name, duration };
QString sortOrderText(HomeSortOrder order);
// Only an exact match of one of the three texts gives a value.
std::optional<HomeSortOrder> sortOrderFromText(const QString& text);

// The open folder name sheet: a new folder, or the renaming of one.
struct FolderSheet {
    enum class Case { create, rename };
    Case kind = Case::create;
    ProjectCollection folder;  // the folder to rename
    // "create", or the text of the renamed folder's id.
    QString identity() const;
};

// What the grid shows when no project is visible.
struct HomeEmptyState {
    QString symbol;
    QString title;
    std::optional<QString> message;
    bool operator==(const HomeEmptyState&) const = default;
};

// The rules of one banner of the header, shown by the view.
struct HomeBanner {
    enum class Kind { permission, migration, recovery };
    enum class Tint { none, warning, destructive };
    enum class SymbolColor { warning, destructive, accent };
    Kind kind = Kind::permission;
    QString symbol;
    SymbolColor symbolColor = SymbolColor::warning;
    QString text;
    QStringList buttons;  // in the order shown
    Tint tint = Tint::none;
    QUuid projectID;      // the report's project, for a recovery banner
};

// The state and rules of the home screen, without widgets: what the grid
// lists and in which order, its title and empty state, the folders, the
// banners and the open sheets and confirmations. Every change of the library
// goes through the project store; this model keeps only the screen's own
// state, which starts afresh whenever the screen is shown.
//
// Until the store has listed the library (a launch shows the screen before
// its scan ends), the model claims nothing about the library's size: no
// counts and no empty state, so that a library of projects is never shown
// as an empty one. The grid shows whatever entries the store holds meanwhile.
//
// Lives on the GUI thread with the store it borrows (which must outlive it).
// Each state signal fires only on a real change; libraryChanged forwards
// every change the store publishes.
class HomeModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecentLimit = 12;

    // `locale` decides the search's case folding and the name order.
    explicit HomeModel(ProjectStore& store, QLocale locale = QLocale(), QObject* parent = nullptr);

    ProjectStore& store() const { return m_store; }

    const LibrarySelection& selection() const { return m_selection; }
    void setSelection(const LibrarySelection& selection);
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    HomeSortOrder sort() const { return m_sort; }
    void setSort(HomeSortOrder sort);

    // Derived afresh on every call.
    std::vector<ProjectCollection> sortedFolders() const;
    std::optional<ProjectCollection> selectedFolder() const;
    std::vector<ProjectStore::Entry> visibleEntries() const;
    QString libraryTitle() const;
    // Whether the store's entries are the library's listing yet.
    bool isLibraryListed() const { return m_store.isListed(); }
    // What the grid shows when no project is visible; nothing while the
    // library is not listed.
    std::optional<HomeEmptyState> emptyState() const;
    // Absent while the library is not listed.
    std::optional<int> allProjectsCount() const;
    std::optional<int> folderCount(const QUuid& folderID) const;
    std::optional<QUuid> folderOf(const QUuid& projectID) const { return m_store.index().folderID(projectID); }

    // Filing. A drop files every text that reads as a project id, in the
    // order dropped, and is accepted when at least one did.
    bool fileDroppedProjects(const QStringList& texts, const QUuid& folderID);
    void moveProject(const QUuid& projectID, const std::optional<QUuid>& folderID);

    // The project being recorded, here or by another process, is neither
    // renamed nor moved to the Trash: asking for either shows `refusal` in
    // place of the sheet or the confirmation (and a sheet already open
    // refuses on save).
    bool isBeingRecorded(const ProjectStore::Entry& entry) const {
        return m_store.isBeingRecorded(entry.project.id) || m_store.isRecordedElsewhere(entry.project.id);
    }
    const std::optional<QString>& refusal() const { return m_refusal; }
    void dismissRefusal();
    static QString refusalTitle();
    static QString refusalMessage(const QString& projectName);

    // The project rename sheet, for the project as it is on disk now.
    const std::optional<ProjectStore::Entry>& renaming() const { return m_renaming; }
    const QString& renameText() const { return m_renameText; }
    void setRenameText(const QString& text);
    void startRename(const ProjectStore::Entry& entry);
    void cancelRename();
    void saveRename();

    // The project delete confirmation.
    const std::optional<ProjectStore::Entry>& pendingDelete() const { return m_pendingDelete; }
    void requestDelete(const ProjectStore::Entry& entry);
    void confirmDelete();
    void cancelDelete();
    static QString deleteTitle(const QString& projectName);
    static QString deleteMessage();

    // The folder name sheet; saving a new folder selects it.
    const std::optional<FolderSheet>& folderSheet() const { return m_folderSheet; }
    void startNewFolder();
    void startRenameFolder(const ProjectCollection& folder);
    void cancelFolderSheet();
    void saveFolderSheet();

    // The folder delete confirmation; deleting the selected folder selects all.
    const std::optional<ProjectCollection>& pendingFolderDelete() const { return m_pendingFolderDelete; }
    void requestFolderDelete(const ProjectCollection& folder);
    void confirmFolderDelete();
    void cancelFolderDelete();
    static QString folderDeleteTitle(const QString& folderName);
    static QString folderDeleteMessage();

    // The banners, in the order shown. A missing screen-recording status
    // counts as not granted.
    static std::optional<HomeBanner> permissionBanner(const std::map<PermissionKind, PermissionStatus>& statuses);
    static std::optional<HomeBanner> migrationBanner(const std::optional<LibraryMigration::Report>& report);
    // One per report, in the store's order; "Open" only for a recovered
    // take whose project is still listed.
    std::vector<HomeBanner> recoveryBanners() const;
    static std::vector<HomeBanner> recoveryBanners(const std::vector<RecoveryReport>& reports,
                                                   const std::function<bool(const QUuid&)>& isListed);

    // The ordering and search rules, for any list of entries.
    static std::vector<ProjectStore::Entry> filtered(std::vector<ProjectStore::Entry> entries, const QString& search,
                                                     const QLocale& locale);
    static void sortEntries(std::vector<ProjectStore::Entry>& entries, HomeSortOrder order, const QLocale& locale);

signals:
    void selectionChanged();
    void searchChanged();
    void sortChanged();
    void renameTextChanged();
    // A sheet or a confirmation opened or closed.
    void dialogsChanged();
    // The store published new entries, folders or reports, or its listing
    // became (or stopped being) the library's.
    void libraryChanged();

private:
    // Shows the refusal when `entry` is being recorded.
    bool refuseWhileRecorded(const ProjectStore::Entry& entry);

    ProjectStore& m_store;
    QLocale m_locale;
    LibrarySelection m_selection = LibrarySelection::all();
    QString m_search;
    HomeSortOrder m_sort = HomeSortOrder::recent;
    std::optional<ProjectStore::Entry> m_renaming;
    QString m_renameText;
    std::optional<ProjectStore::Entry> m_pendingDelete;
    std::optional<FolderSheet> m_folderSheet;
    std::optional<ProjectCollection> m_pendingFolderDelete;
    std::optional<QString> m_refusal;
};

}  // namespace rendivo

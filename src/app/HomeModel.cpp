/*
 * Keeps the home screen's own state, meaning its selection, search, sort and open sheet or
 * confirmation, over a borrowed project store. From that store it derives what the grid, sidebar
 * and banners show. Setters emit only on a real change, and every store notification is relayed as
 * libraryChanged so the view can rebuild. Each list is computed afresh per call: entries are
 * picked by selection, filtered by search, then sorted. Sheets and confirmations follow a
 * start-then-save-or-cancel order, and the rename and delete steps check again whether the project
 * is being recorded before anything reaches the store.
 */
#include "app/HomeModel.h"

#include "model/Json.h"

#include <QCollator>
#include <QRegularExpression>

#include <algorithm>

namespace rendivo {

namespace {

using Entry = ProjectStore::Entry;

// Shared by sortOrderText and sortOrderFromText, so text produced by one is always accepted by the
// other.
const QString kRecentText = QStringLiteral("Recent");
const QString kNameText = QStringLiteral("Name");
const QString kDurationText = QStringLiteral("Duration");

// The standard text form only: 8-4-4-4-12 hexadecimal digits, either case, no braces.
std::optional<QUuid> parseProjectID(const QString& text) {
    // Static, so the pattern is compiled once. The anchors reject any text around the id,
    // including braces, leading spaces or a second id.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

}  // namespace

// Example: HomeSortOrder::name gives "Name", and sortOrderFromText("Name") gives name back.
QString sortOrderText(HomeSortOrder order) {
    switch (order) {
    case HomeSortOrder::recent: return kRecentText;
    case HomeSortOrder::name: return kNameText;
    case HomeSortOrder::duration: return kDurationText;
    }
    // Reached only for a value outside the three cases, which then reads as "Recent".
    return kRecentText;
}

std::optional<HomeSortOrder> sortOrderFromText(const QString& text) {
    // Tries each case in turn. Matching is exact, so "name" in lower case gives no value.
    for (HomeSortOrder order : {HomeSortOrder::recent, HomeSortOrder::name, HomeSortOrder::duration})
        if (sortOrderText(order) == text)
            return order;
    return std::nullopt;
}

QString FolderSheet::identity() const {
    // A create sheet has no folder, so its identity is a fixed word. A rename sheet is told apart
    // by its folder's id, which lets the view replace the sheet when a different folder's sheet
    // opens.
    return kind == Case::create ? QStringLiteral("create") : json::uuidToText(folder.id);
}

HomeModel::HomeModel(ProjectStore& store, QLocale locale, QObject* parent)
    : QObject(parent), m_store(store), m_locale(std::move(locale)) {
    // The model copies no library data, so relaying these signals is all it needs to keep the view
    // current.
    connect(&m_store, &ProjectStore::entriesChanged, this, &HomeModel::libraryChanged);
    connect(&m_store, &ProjectStore::indexChanged, this, &HomeModel::libraryChanged);
    connect(&m_store, &ProjectStore::recoveryReportsChanged, this, &HomeModel::libraryChanged);
    connect(&m_store, &ProjectStore::isListedChanged, this, &HomeModel::libraryChanged);
    // The card of the project being recorded greys what it refuses.
    connect(&m_store, &ProjectStore::activeRecordingProjectIDChanged, this, &HomeModel::libraryChanged);
    connect(&m_store, &ProjectStore::recordedElsewhereChanged, this, &HomeModel::libraryChanged);
}

void HomeModel::setSelection(const LibrarySelection& selection) {
    // The guard keeps an equal selection from rebuilding the grid. Equality compares both the kind
    // and the folder id.
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void HomeModel::setSearch(const QString& search) {
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
}

void HomeModel::setSort(HomeSortOrder sort) {
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit sortChanged();
}

std::vector<ProjectCollection> HomeModel::sortedFolders() const {
    // Sorts a copy, so the store's index keeps its own order.
    std::vector<ProjectCollection> folders = m_store.index().collections;
    // Folders are ordered by sortOrder, then by creation time. The stable sort keeps index order
    // when both are equal.
    std::stable_sort(folders.begin(), folders.end(), [](const ProjectCollection& a, const ProjectCollection& b) {
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.createdAt < b.createdAt;
    });
    return folders;
}

std::optional<ProjectCollection> HomeModel::selectedFolder() const {
    if (!m_selection.is(LibrarySelection::Case::folder))
        return std::nullopt;
    // A folder id that is no longer in the index gives nothing, and libraryTitle then falls back
    // to "Folder".
    for (const ProjectCollection& folder : sortedFolders())
        if (folder.id == m_selection.folderID())
            return folder;
    return std::nullopt;
}

std::vector<Entry> HomeModel::filtered(std::vector<Entry> entries, const QString& search, const QLocale& locale) {
    // An empty search keeps every entry, in its incoming order.
    if (search.isEmpty())
        return entries;
    // Case folded in the user's locale; accents stay significant.
    const QString needle = locale.toLower(search);
    // This is a substring match. Searching "REC" in an English locale keeps "My recording" and
    // drops "Demo".
    std::erase_if(entries, [&](const Entry& e) { return !locale.toLower(e.project.name).contains(needle); });
    return entries;
}

void HomeModel::sortEntries(std::vector<Entry>& entries, HomeSortOrder order, const QLocale& locale) {
    switch (order) {
    case HomeSortOrder::recent:
        // Newest first by creation time. Entries created at the same moment keep their incoming
        // order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.project.createdAt > b.project.createdAt; });
        break;
    case HomeSortOrder::name: {
        // The file manager's order: case-insensitive, runs of digits by value.
        // The C locale collates byte-wise, without a numeric mode.
        QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
        // Numeric mode puts "Take 2" before "Take 10", where byte order would put "Take 10" first.
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            return collator.compare(a.project.name, b.project.name) < 0;
        });
        break;
    }
    case HomeSortOrder::duration:
        // Longest first.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.project.duration > b.project.duration; });
        break;
    }
}

std::vector<Entry> HomeModel::visibleEntries() const {
    std::vector<Entry> entries;
    switch (m_selection.kind()) {
    case LibrarySelection::Case::all: entries = m_store.entries(); break;
    case LibrarySelection::Case::recent:
        entries = m_store.entries();
        // Recent is ranked by modification time, newest first, and cut to kRecentLimit (12) before
        // the search. A search therefore narrows those twelve, not the whole library, and the
        // chosen sort then reorders them.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.project.modifiedAt > b.project.modifiedAt; });
        if (entries.size() > size_t(kRecentLimit))
            entries.resize(kRecentLimit);
        break;
    // Only entries the store files under the selected folder.
    case LibrarySelection::Case::folder: entries = m_store.entries(m_selection.folderID()); break;
    }
    // Filtering runs before sorting, and each sort is stable, so ties keep the order that
    // selection gave them.
    entries = filtered(std::move(entries), m_search, m_locale);
    sortEntries(entries, m_sort, m_locale);
    return entries;
}

QString HomeModel::libraryTitle() const {
    switch (m_selection.kind()) {
    case LibrarySelection::Case::all: return QStringLiteral("All Projects");
    case LibrarySelection::Case::recent: return QStringLiteral("Recent");
    case LibrarySelection::Case::folder: {
        const std::optional<ProjectCollection> folder = selectedFolder();
        // A selected folder that has vanished is titled "Folder" rather than left blank.
        return folder ? folder->name : QStringLiteral("Folder");
    }
    }
    return QString();
}

std::optional<int> HomeModel::allProjectsCount() const {
    if (!m_store.isListed())
        return std::nullopt;
    // The store's full entry count. It is the same whatever the selection or search is.
    return int(m_store.entries().size());
}

std::optional<int> HomeModel::folderCount(const QUuid& folderID) const {
    if (!m_store.isListed())
        return std::nullopt;
    return m_store.entryCount(folderID);
}

std::optional<HomeEmptyState> HomeModel::emptyState() const {
    if (!m_store.isListed())
        return std::nullopt;
    // A search takes precedence over the selection. Any non-empty search yields "No matching
    // projects." in all, recent and folder views alike.
    if (!m_search.isEmpty())
        return HomeEmptyState{QStringLiteral("magnifyingglass"), QStringLiteral("No matching projects."), std::nullopt};
    switch (m_selection.kind()) {
    case LibrarySelection::Case::all:
        return HomeEmptyState{QStringLiteral("film.stack"), QStringLiteral("Record your first clip."),
                              QStringLiteral("Your recordings appear here and stay editable.")};
    case LibrarySelection::Case::recent:
        return HomeEmptyState{QStringLiteral("clock"), QStringLiteral("Nothing recent."), std::nullopt};
    case LibrarySelection::Case::folder:
        return HomeEmptyState{QStringLiteral("folder"), QStringLiteral("No projects in this folder."),
                              QStringLiteral("Drag a project here from All Projects.")};
    }
    return std::nullopt;
}

bool HomeModel::fileDroppedProjects(const QStringList& texts, const QUuid& folderID) {
    bool accepted = false;
    // Texts that are not in the bare id form are skipped. Each valid one is filed in the order
    // dropped, and a single valid id is enough to accept the drop.
    for (const QString& text : texts)
        if (const std::optional<QUuid> id = parseProjectID(text)) {
            // Passes a plain id into the store's optional folder, so the project is always filed
            // into a folder, never taken out of one.
            m_store.setFolder(*id, folderID);
            accepted = true;
        }
    return accepted;
}

void HomeModel::moveProject(const QUuid& projectID, const std::optional<QUuid>& folderID) {
    // An empty folderID takes the project out of any folder.
    m_store.setFolder(projectID, folderID);
}

void HomeModel::setRenameText(const QString& text) {
    // The guard keeps renameTextChanged from echoing text the sheet has just sent.
    if (text == m_renameText)
        return;
    m_renameText = text;
    emit renameTextChanged();
}

bool HomeModel::refuseWhileRecorded(const Entry& entry) {
    if (!isBeingRecorded(entry))
        return false;
    // Keeps the text for the view, which shows it as an alert in place of the requested sheet or
    // confirmation.
    m_refusal = refusalMessage(entry.project.name);
    emit dialogsChanged();
    return true;
}

void HomeModel::dismissRefusal() {
    // Dismissing with no refusal open emits nothing.
    if (!m_refusal)
        return;
    m_refusal.reset();
    emit dialogsChanged();
}

QString HomeModel::refusalTitle() { return QStringLiteral("Recording in progress"); }

QString HomeModel::refusalMessage(const QString& projectName) {
    return QStringLiteral("“") + projectName +
           QStringLiteral("” is being recorded. Stop the recording before you rename it or move it to the Trash.");
}

void HomeModel::startRename(const Entry& entry) {
    // Another program may have renamed or finished it since it was listed.
    const Entry current = m_store.refreshEntry(entry.project.id).value_or(entry);
    if (refuseWhileRecorded(current))
        return;
    setRenameText(current.project.name);
    // The refreshed entry is the one kept, so a later save renames the project as it currently
    // stands.
    m_renaming = current;
    emit dialogsChanged();
}

void HomeModel::cancelRename() {
    if (!m_renaming)
        return;
    m_renaming.reset();
    emit dialogsChanged();
}

void HomeModel::saveRename() {
    if (!m_renaming)
        return;
    const Entry entry = *m_renaming;
    // The sheet closes before the checks, so it goes even when the save is then refused. A refusal
    // emits dialogsChanged a second time, to show the alert.
    cancelRename();
    // Recording may have begun while the sheet was open, so the check runs again here.
    if (refuseWhileRecorded(entry))
        return;
    // The store ignores a name that is blank once trimmed.
    m_store.rename(entry, m_renameText);
}

void HomeModel::requestDelete(const Entry& entry) {
    if (refuseWhileRecorded(entry))
        return;
    m_pendingDelete = entry;
    emit dialogsChanged();
}

void HomeModel::confirmDelete() {
    if (!m_pendingDelete)
        return;
    const Entry entry = *m_pendingDelete;
    // The confirmation closes first, then the recording check is repeated for the same reason as
    // in saveRename.
    cancelDelete();
    if (refuseWhileRecorded(entry))
        return;
    // A folder the Trash refuses stays, and so does its entry.
    m_store.deleteProject(entry);
}

void HomeModel::cancelDelete() {
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    emit dialogsChanged();
}

QString HomeModel::deleteTitle(const QString& projectName) {
    return QStringLiteral("Delete “") + projectName + QStringLiteral("”?");
}

QString HomeModel::deleteMessage() {
    return QStringLiteral("The recording and all of its source files will be moved to the Trash.");
}

void HomeModel::startNewFolder() {
    // A new folder's sheet opens with an empty name field.
    setRenameText(QString());
    // The create case carries a default-constructed folder, which its identity never reads.
    m_folderSheet = FolderSheet{FolderSheet::Case::create, {}};
    emit dialogsChanged();
}

void HomeModel::startRenameFolder(const ProjectCollection& folder) {
    setRenameText(folder.name);
    m_folderSheet = FolderSheet{FolderSheet::Case::rename, folder};
    emit dialogsChanged();
}

void HomeModel::cancelFolderSheet() {
    if (!m_folderSheet)
        return;
    m_folderSheet.reset();
    emit dialogsChanged();
}

void HomeModel::saveFolderSheet() {
    if (!m_folderSheet)
        return;
    if (m_folderSheet->kind == FolderSheet::Case::create) {
        const ProjectCollection created = m_store.createFolder(m_renameText);
        // The new folder is selected before the sheet closes, so selectionChanged comes before the
        // final dialogsChanged.
        setSelection(LibrarySelection::folder(created.id));
    } else {
        m_store.renameFolder(m_folderSheet->folder.id, m_renameText);
    }
    // Closing here is what emits dialogsChanged for both the create and rename cases.
    cancelFolderSheet();
}

void HomeModel::requestFolderDelete(const ProjectCollection& folder) {
    m_pendingFolderDelete = folder;
    emit dialogsChanged();
}

void HomeModel::confirmFolderDelete() {
    if (!m_pendingFolderDelete)
        return;
    const QUuid folderID = m_pendingFolderDelete->id;
    // The id is copied first because cancelFolderDelete resets the optional that holds it.
    m_store.deleteFolder(folderID);
    // A deleted folder that was selected gives way to All Projects, so the grid never lists a
    // folder that is gone.
    if (m_selection.isFolder(folderID))
        setSelection(LibrarySelection::all());
    cancelFolderDelete();
}

void HomeModel::cancelFolderDelete() {
    if (!m_pendingFolderDelete)
        return;
    m_pendingFolderDelete.reset();
    emit dialogsChanged();
}

QString HomeModel::folderDeleteTitle(const QString& folderName) {
    return QStringLiteral("Delete folder “") + folderName + QStringLiteral("”?");
}

QString HomeModel::folderDeleteMessage() {
    return QStringLiteral("The projects in it are kept and go back to All Projects.");
}

std::optional<HomeBanner> HomeModel::permissionBanner(const std::map<PermissionKind, PermissionStatus>& statuses) {
    const auto it = statuses.find(PermissionKind::screenRecording);
    // A missing status counts as not granted, so an empty map still shows the permission banner.
    if (it != statuses.end() && it->second == PermissionStatus::granted)
        return std::nullopt;
    HomeBanner banner;
    banner.kind = HomeBanner::Kind::permission;
    banner.symbol = QStringLiteral("exclamationmark.triangle.fill");
    banner.symbolColor = HomeBanner::SymbolColor::warning;
    banner.text = QStringLiteral("Screen Recording permission is required before recording.");
    banner.buttons = {QStringLiteral("Review Permissions")};
    banner.tint = HomeBanner::Tint::warning;
    return banner;
}

std::optional<HomeBanner> HomeModel::migrationBanner(const std::optional<LibraryMigration::Report>& report) {
    if (!report)
        return std::nullopt;
    // A report that has no message shows no banner.
    const std::optional<QString> message = report->message();
    if (!message)
        return std::nullopt;
    // Only a Merged outcome can carry conflicts. Any other outcome gets the folder symbol in the
    // accent colour.
    const auto* merged = std::get_if<LibraryMigration::Report::Merged>(&report->outcome);
    const bool conflicts = merged && !merged->conflicts.isEmpty();
    HomeBanner banner;
    banner.kind = HomeBanner::Kind::migration;
    banner.symbol = conflicts ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("folder");
    banner.symbolColor = conflicts ? HomeBanner::SymbolColor::warning : HomeBanner::SymbolColor::accent;
    banner.text = *message;
    banner.buttons = {QStringLiteral("Reveal"), QStringLiteral("OK")};
    banner.tint = HomeBanner::Tint::none;
    return banner;
}

std::vector<HomeBanner> HomeModel::recoveryBanners() const {
    // A project counts as listed when the store still holds an entry for its id.
    return recoveryBanners(m_store.recoveryReports(), [this](const QUuid& id) { return m_store.entry(id).has_value(); });
}

std::vector<HomeBanner> HomeModel::recoveryBanners(const std::vector<RecoveryReport>& reports,
                                                   const std::function<bool(const QUuid&)>& isListed) {
    std::vector<HomeBanner> banners;
    for (const RecoveryReport& report : reports) {
        // A recovered take is a warning. Any other status is shown as destructive.
        const bool recovered = report.status == RecordingProject::Status::recovered;
        HomeBanner banner;
        banner.kind = HomeBanner::Kind::recovery;
        banner.projectID = report.projectID;
        banner.symbol = recovered ? QStringLiteral("arrow.uturn.backward.circle.fill")
                                  : QStringLiteral("exclamationmark.triangle.fill");
        banner.symbolColor = recovered ? HomeBanner::SymbolColor::warning : HomeBanner::SymbolColor::destructive;
        // A report for which the store gives no message still gets a banner, with empty text.
        banner.text = ProjectStore::recoveryMessage(report).value_or(QString());
        // "Open" comes before "OK", and only for a recovered take whose project is still listed.
        // "OK" is always present.
        if (recovered && isListed(report.projectID))
            banner.buttons << QStringLiteral("Open");
        banner.buttons << QStringLiteral("OK");
        banner.tint = recovered ? HomeBanner::Tint::warning : HomeBanner::Tint::destructive;
        banners.push_back(std::move(banner));
    }
    return banners;
}

}  // namespace rendivo

#include "moc_HomeModel.cpp"

#include "storage/ProjectStore.h"

#include "model/AtomicFile.h"
#include "model/ErrorLog.h"
#include "model/Json.h"
#include "model/LogCategories.h"
#include "model/RendivoError.h"
#include "model/TimeText.h"
#include "platform/FfmpegTrackTimingReader.h"
#include "platform/FolderLock.h"
#include "platform/PoolTask.h"
#include "platform/Trash.h"
#include "platform/WorkPools.h"
#include "storage/AnnotationSaveQueue.h"
#include "storage/LockedProjectRead.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace rendivo {

ProjectStore::ProjectStore(QString projectsDirectory, Services services, QObject* parent)
    : QObject(parent),
      m_projectsDirectory(QDir::cleanPath(std::move(projectsDirectory))),
      m_timing(services.timing ? std::move(services.timing) : std::make_shared<FfmpegTrackTimingReader>()),
      m_writer(services.writer ? std::move(services.writer) : defaultProjectFileWriter()),
      m_moveToTrash(services.moveToTrash ? std::move(services.moveToTrash)
                                         : [](const QString& path) { return Trash::moveToTrash(path); }),
      m_annotationSaves(std::make_unique<AnnotationSaveQueue>()),
      m_recordedElsewhereTimer(new QTimer(this)) {
    m_recordedElsewhereTimer->setInterval(kRecordedElsewhereCheckMs);
    connect(m_recordedElsewhereTimer, &QTimer::timeout, this, &ProjectStore::checkRecordedElsewhere);
    readLibraryIndex();
}

ProjectStore::~ProjectStore() = default;

QString ProjectStore::libraryIndexPath() const {
    return QFileInfo(m_projectsDirectory).path() + QStringLiteral("/library.json");
}

LibraryIndex& ProjectStore::mutableIndex() {
    // The caller changes the index after this returns: observers are told
    // once control is back in the event loop, so they read the new content.
    QMetaObject::invokeMethod(
        this, [this] { emit indexChanged(); }, Qt::QueuedConnection);
    return m_index;
}

void ProjectStore::setActiveRecordingProjectID(const std::optional<QUuid>& id) {
    if (m_activeRecordingProjectID == id)
        return;
    // The lock belongs to the take that stops being the active one.
    m_activeRecordingLock.reset();
    m_activeRecordingProjectID = id;
    {
        std::lock_guard lock(m_sharedActiveID->mutex);
        m_sharedActiveID->id = id;
    }
    emit activeRecordingProjectIDChanged();
}

void ProjectStore::readLibraryIndex() {
    LibraryIndex index;
    IndexProblem problem = IndexProblem::none;
    // The file is there but its folders could not be read: the index stays
    // empty and nothing saves over the file, which may hold every folder of
    // the library (see saveLibraryIndex()).
    const auto leaveUnread = [&](IndexProblem why, const char* code) {
        ErrorLog::shared().record(QString::fromLatin1(code), QStringLiteral("library.json"));
        problem = why;
    };
    try {
        const BoundedRead read = readFileBounded(libraryIndexPath(), kLibraryIndexLimit - 1);
        if (read.status == BoundedRead::Status::ok) {
            try {
                index = LibraryIndex::decode(read.data);
            } catch (const Error& error) {
                index = LibraryIndex{};
                // An empty file holds no folders to lose; anything else may be
                // a hand-edited or damaged index whose folders a fix brings back.
                if (!read.data.trimmed().isEmpty()) {
                    qCCritical(log::projects,
                               "Could not decode the library index %s (%s); its folders are not shown and it is left "
                               "as it is",
                               qUtf8Printable(libraryIndexPath()), error.what());
                    leaveUnread(IndexProblem::malformed, "library-index-malformed");
                }
            }
        } else if (read.status == BoundedRead::Status::unreadable) {
            qCCritical(log::projects, "Could not open the library index %s; its folders are not shown and it is left as it is",
                       qUtf8Printable(libraryIndexPath()));
            leaveUnread(IndexProblem::unreadable, "library-index-unreadable");
        } else if (read.status == BoundedRead::Status::tooLarge) {
            qCCritical(log::projects,
                       "The library index %s is %lld bytes, at or over the limit of %lld bytes that is read; its "
                       "folders are not shown and it is left as it is",
                       qUtf8Printable(libraryIndexPath()), static_cast<long long>(read.size),
                       static_cast<long long>(kLibraryIndexLimit));
            leaveUnread(IndexProblem::tooLarge, "library-index-too-large");
        }
    } catch (const std::bad_alloc&) {
        // A machine short of address space: the file is most likely whole,
        // and a later launch reads it. Until then nothing may replace it.
        index = LibraryIndex{};
        qCCritical(log::projects, "Ran out of memory reading the library index %s; its folders are not shown and it is left as it is",
                   qUtf8Printable(libraryIndexPath()));
        leaveUnread(IndexProblem::outOfMemory, "library-index-out-of-memory");
    }
    const bool wasUnread = isIndexUnread();
    m_indexProblem = problem;
    const bool unreadChanged = wasUnread != isIndexUnread();
    if (index != m_index) {
        m_index = std::move(index);
        emit indexChanged();
    }
    if (unreadChanged)
        emit isIndexUnreadChanged();
}

void ProjectStore::setLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ProjectStore::setListed(bool listed) {
    if (m_isListed == listed)
        return;
    m_isListed = listed;
    emit isListedChanged();
}

void ProjectStore::reportFailure(const std::exception& error, const QString& context) {
    m_lastError = errorInfo(error);
    ErrorLog::shared().record(error, context);
    emit lastErrorChanged();
}

void ProjectStore::reportRefusal(const QString& message, const QString& context) {
    reportFailure(FileError(0, message), context);
    emit writeRefused(message);
}

ProjectStore::ScanResult ProjectStore::scanProjects(const QString& projectsDirectory,
                                                     const std::optional<QUuid>& activeRecordingID,
                                                     const TrackTimingReader& timing, const ProjectFileWriter& writer) {
    return scanProjects(
        projectsDirectory, [&activeRecordingID](const QUuid& id) { return activeRecordingID == id; }, timing, writer);
}

ProjectStore::ScanResult ProjectStore::scanProjects(const QString& projectsDirectory,
                                                     const std::function<bool(const QUuid&)>& isActiveRecording,
                                                     const TrackTimingReader& timing, const ProjectFileWriter& writer) {
    ScanResult result;
    QDir dir(projectsDirectory);
    if (!dir.exists())
        return result;
    const QStringList children = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList folders;
    folders.reserve(children.size());
    for (const QString& child : children)
        folders << dir.filePath(child);

    // The folders [begin, end), in order, into `out`.
    const auto scanRange = [&](qsizetype begin, qsizetype end, ScanResult& out) {
        for (qsizetype i = begin; i < end; ++i) {
            const ProjectPackage package(folders[i]);
            if (!QFileInfo::exists(package.projectFilePath()))
                continue;
            RecordingProject project;
            try {
                project = package.loadProject();
            } catch (const std::exception& error) {
                qCCritical(log::projects, "Skipping unreadable project %s: %s", qUtf8Printable(children[i]),
                           error.what());
                continue;
            }
            if (project.status == RecordingProject::Status::recording && !isActiveRecording(project.id)) {
                ScannedTake scanned = recoverUnlessRecorded(project, package, timing, writer);
                if (scanned.report)
                    out.recoveries.push_back(std::move(*scanned.report));
                if (scanned.recordedElsewhere)
                    out.recordedElsewhere.push_back(project.id);
                project = std::move(scanned.project);
            }
            out.entries.push_back(Entry{std::move(project), package});
        }
    };

    // A large library is read by two threads, half of the folders each: a
    // launch shows the library's cards once this listing is done, and the
    // main thread has nothing else to do meanwhile. The halves are joined in
    // the folders' order, as one thread would have found them.
    constexpr qsizetype kTwoThreadsFrom = 64;
    const qsizetype count = folders.size();
    ScanResult second;
    std::exception_ptr secondFailure;
    std::optional<std::jthread> helper;  // joined before the two above go
    const qsizetype middle = count >= kTwoThreadsFrom ? count / 2 : count;
    if (middle < count) {
        try {
            helper.emplace([&] {
                try {
                    scanRange(middle, count, second);
                } catch (...) {
                    secondFailure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: this one reads them all.
            scanRange(middle, count, second);
        }
    }
    scanRange(0, middle, result);
    helper.reset();  // joins
    if (secondFailure)
        std::rethrow_exception(secondFailure);
    std::move(second.entries.begin(), second.entries.end(), std::back_inserter(result.entries));
    std::move(second.recoveries.begin(), second.recoveries.end(), std::back_inserter(result.recoveries));
    std::move(second.recordedElsewhere.begin(), second.recordedElsewhere.end(),
              std::back_inserter(result.recordedElsewhere));
    return result;
}

void ProjectStore::sortEntries(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.project.createdAt > b.project.createdAt; });
}

QCoro::Task<> ProjectStore::reload() {
    setLoading(true);
    const QString directory = m_projectsDirectory;
    // Read when each take is judged: a take started while the scan runs is
    // the active one by then, and is left alone.
    const std::shared_ptr<SharedActiveID> active = m_sharedActiveID;
    const auto timing = m_timing;
    const ProjectFileWriter writer = m_writer;
    QPointer<ProjectStore> self(this);

    const auto scanning = [directory, active, timing, writer] {
        const auto isActive = [&active](const QUuid& id) {
            std::lock_guard lock(active->mutex);
            return active->id == id;
        };
        return scanProjects(directory, isActive, *timing, writer);
    };
    // The future is a named local: g++ 12 destroys temporaries of a co_await
    // full-expression twice, which would free the captured copies early.
    QFuture<ScanResult> scan = startJob(workPool(WorkPool::libraryScan), "library scan", scanning);
    ScanResult result;
    try {
        result = co_await scan;
    } catch (const ThreadUnavailable&) {
        // No thread to be had: this one reads the library, which a launch
        // would otherwise never list.
        result = scanning();
    }
    if (!self)
        co_return;  // the store went away while the scan ran
    // The take being recorded now is never reported as recovered.
    if (m_activeRecordingProjectID)
        std::erase_if(result.recoveries,
                      [&](const RecoveryReport& report) { return report.projectID == *m_activeRecordingProjectID; });

    const qsizetype loaded = qsizetype(result.entries.size());
    // A scan of a library folder that was left while it ran must not replace
    // the listing of the current one (it would list projects that no store
    // operation can reach any more). Its recoveries were saved all the same.
    if (directory == m_projectsDirectory) {
        sortEntries(result.entries);
        m_entries = std::move(result.entries);
        setRecordedElsewhere(std::set<QUuid>(result.recordedElsewhere.begin(), result.recordedElsewhere.end()));
        // Known before anyone is told of the entries, so that the first
        // reader of the listing already reads it as the library's.
        const bool wasListed = std::exchange(m_isListed, true);
        emit entriesChanged();
        if (!wasListed)
            emit isListedChanged();
    }
    addRecoveryReports(result.recoveries);
    qCInfo(log::projects, "Loaded %lld projects from %s", qlonglong(loaded), qUtf8Printable(directory));
    setLoading(false);
}

void ProjectStore::addRecoveryReports(const std::vector<RecoveryReport>& reports) {
    if (reports.empty())
        return;
    std::vector<RecoveryReport> merged = m_recoveryReports;
    merged.insert(merged.end(), reports.begin(), reports.end());
    std::set<QUuid> seen;
    std::vector<RecoveryReport> unique;
    for (RecoveryReport& report : merged)
        if (seen.insert(report.projectID).second)
            unique.push_back(std::move(report));
    if (unique != m_recoveryReports) {
        m_recoveryReports = std::move(unique);
        emit recoveryReportsChanged();
    }
}

void ProjectStore::changeLibraryFolder(const QString& projectsDirectory) {
    const QString cleaned = QDir::cleanPath(projectsDirectory);
    if (cleaned == m_projectsDirectory)
        return;
    m_projectsDirectory = cleaned;
    // The entries still list the previous folder until the new one is scanned.
    setListed(false);
    setRecordedElsewhere(std::set<QUuid>{});
    emit projectsDirectoryChanged();
    readLibraryIndex();
    QMetaObject::invokeMethod(
        this, [this] { reload(); }, Qt::QueuedConnection);
}

std::optional<ProjectStore::Entry> ProjectStore::entry(const QUuid& projectID) const {
    for (const Entry& e : m_entries)
        if (e.project.id == projectID)
            return e;
    return std::nullopt;
}

std::vector<ProjectStore::Entry> ProjectStore::entries(const std::optional<QUuid>& folderID) const {
    if (!folderID)
        return m_entries;
    const QSet<QUuid> ids = m_index.projectIDs(*folderID);
    std::vector<Entry> out;
    for (const Entry& e : m_entries)
        if (ids.contains(e.project.id))
            out.push_back(e);
    return out;
}

int ProjectStore::entryCount(const QUuid& folderID) const { return int(entries(folderID).size()); }

QString ProjectStore::baseFolderName(const QString& projectName) {
    static const QString forbidden = QStringLiteral("/:\\?%*|\"<>");
    QString name = projectName;
    for (QChar& c : name)
        if (forbidden.contains(c) || c.isNull())  // no file name can hold a NUL either
            c = QLatin1Char('-');
    name = name.trimmed();
    name.replace(QStringLiteral(".."), QStringLiteral("-"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return QStringLiteral("Recording");
    QString base = leadingGraphemes(name, 80);
    // 80 characters can take more bytes than a file name holds (255), and
    // the folder could then never be made: keep whole characters within
    // 240 bytes, which leaves room for the " 2" counter.
    constexpr qsizetype kMaxBaseBytes = 240;
    if (base.toUtf8().size() > kMaxBaseBytes) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, base);
        finder.toEnd();
        qsizetype end = base.size();
        while (end > 0 && QStringView(base).left(end).toUtf8().size() > kMaxBaseBytes)
            end = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
        base.truncate(end);
        if (base.trimmed().isEmpty())
            return QStringLiteral("Recording");
    }
    return base;
}

ProjectPackage ProjectStore::createProject(const RecordingProject& project) { return makeProject(project, nullptr); }

ProjectPackage ProjectStore::createRecordingProject(const RecordingProject& project) {
    auto lock = std::make_unique<FolderLock>();
    const ProjectPackage package = makeProject(project, lock.get());
    setActiveRecordingProjectID(project.id);
    m_activeRecordingLock = std::move(lock);
    return package;
}

ProjectPackage ProjectStore::makeProject(const RecordingProject& project, FolderLock* lock) {
    if (!QDir().mkpath(m_projectsDirectory))
        throw RendivoError::projectDirectoryUnavailable(m_projectsDirectory);
    const QString base = baseFolderName(project.name);
    QDir projects(m_projectsDirectory);
    QString candidate = projects.filePath(base);
    // Made only when it was not there: another process of the user may
    // make a folder of the same name at the same moment, and each must have
    // its own.
    for (int counter = 2; !projects.mkdir(QFileInfo(candidate).fileName()); ++counter) {
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            throw FileError(0,
                            QStringLiteral("The folder “%1” couldn’t be created.").arg(QFileInfo(candidate).fileName()));
        candidate = projects.filePath(base + QLatin1Char(' ') + QString::number(counter));
    }
    const ProjectPackage package(candidate);
    // Locked before its record first says "recording": a scan by another
    // process never takes the live take for one that was interrupted.
    if (lock && lock->tryLock(candidate) != FolderLock::Outcome::held)
        qCWarning(log::projects, "Could not lock the take's folder %s (%s); another process's scan may take it for an "
                  "interrupted take", qUtf8Printable(candidate), qUtf8Printable(lock->error()));
    try {
        m_writer(package.projectFilePath(), json::encodeDocument(project));
    } catch (...) {
        // Made by this call: without its record it would stay as a stray
        // folder nobody lists (a full disk).
        QDir(candidate).removeRecursively();
        throw;
    }
    m_entries.insert(m_entries.begin(), Entry{project, package});
    emit entriesChanged();
    qCInfo(log::projects, "Created project at %s", qUtf8Printable(candidate));
    return package;
}

ProjectStore::SaveOutcome ProjectStore::save(const RecordingProject& project, const ProjectPackage& package) {
    const QString context = QStringLiteral("save project");
    // The take's own record: this process holds its folder (a second lock
    // of it here would conflict with that one) and is the only writer.
    if (isBeingRecorded(project.id))
        return write(project, package, context);
    const LockedProjectRead current(package);
    if (refuseWhileHeldElsewhere(current, package, context))
        return SaveOutcome::refused;
    // The stamp tells one record from another: every write stamps it, except
    // a live take's, which says "recording" until its end. Compared for
    // equality only, since two computers' clocks need not agree.
    const std::optional<RecordingProject>& onDisk = current.project();
    if (onDisk && (onDisk->id != project.id || onDisk->modifiedAt != project.modifiedAt ||
                   onDisk->status != project.status)) {
        reportRefusal(QStringLiteral("“%1” was changed by another program, so these changes were not saved.")
                          .arg(onDisk->name),
                      context);
        qCWarning(log::projects, "Not saving %s: another program wrote it since this copy was read (modified %s, now %s)",
                  qUtf8Printable(package.directory()), qUtf8Printable(json::dateToText(project.modifiedAt)),
                  qUtf8Printable(json::dateToText(onDisk->modifiedAt)));
        if (onDisk->id == project.id)
            replaceEntryProject(*onDisk);
        return SaveOutcome::refused;
    }
    // A record that is missing or unreadable holds nothing newer: written as given.
    return write(project, package, context);
}

ProjectStore::SaveOutcome ProjectStore::write(const RecordingProject& project, const ProjectPackage& package,
                                              const QString& context) {
    RecordingProject stamped = project;
    stamped.modifiedAt = QDateTime::currentDateTimeUtc();
    bool written = true;
    try {
        m_writer(package.projectFilePath(), json::encodeDocument(stamped));
    } catch (const std::exception& error) {
        reportFailure(error, context);
        qCCritical(log::projects, "Failed to save project: %s", error.what());
        written = false;
        // The file keeps its record, and with it its stamp: a later save of
        // these changes is still based on it.
        stamped.modifiedAt = project.modifiedAt;
    }
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.project.id == project.id; });
    if (it != m_entries.end())
        it->project = stamped;
    else
        m_entries.insert(m_entries.begin(), Entry{stamped, package});
    if (written)
        setRecordedElsewhere(project.id, false);
    emit entriesChanged();
    return written ? SaveOutcome::written : SaveOutcome::failed;
}

bool ProjectStore::refuseWhileHeldElsewhere(const LockedProjectRead& current, const ProjectPackage& package,
                                            const QString& context) {
    if (current.holder() != LockedProjectRead::Holder::anotherProcess)
        return false;
    const std::optional<RecordingProject>& onDisk = current.project();
    const QString name = onDisk ? onDisk->name : QFileInfo(package.directory()).fileName();
    if (current.isRecordedElsewhere()) {
        reportRefusal(QStringLiteral("“%1” is being recorded, so it was kept as it is.").arg(name), context);
        qCWarning(log::projects, "Refusing to %s the project another process records", qUtf8Printable(context));
        replaceEntryProject(*onDisk);
        if (entry(onDisk->id))
            setRecordedElsewhere(onDisk->id, true);
    } else {
        reportRefusal(QStringLiteral("“%1” is being saved by another program, so it was kept as it is.").arg(name),
                      context);
        qCWarning(log::projects, "Refusing to %s %s: another process has held it for over %d ms",
                  qUtf8Printable(context), qUtf8Printable(package.directory()), LockedProjectRead::kPatienceMs);
    }
    return true;
}

void ProjectStore::replaceEntryProject(const RecordingProject& project) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.project.id == project.id; });
    if (it == m_entries.end() || it->project == project)
        return;
    it->project = project;
    emit entriesChanged();
}

void ProjectStore::setRecordedElsewhere(const QUuid& projectID, bool recorded) {
    std::set<QUuid> ids = m_recordedElsewhere;
    if (recorded)
        ids.insert(projectID);
    else
        ids.erase(projectID);
    setRecordedElsewhere(std::move(ids));
}

void ProjectStore::setRecordedElsewhere(std::set<QUuid> ids) {
    if (ids == m_recordedElsewhere)
        return;
    m_recordedElsewhere = std::move(ids);
    // Looked at again only while there is something to look at.
    if (m_recordedElsewhere.empty())
        m_recordedElsewhereTimer->stop();
    else if (!m_recordedElsewhereTimer->isActive())
        m_recordedElsewhereTimer->start();
    emit recordedElsewhereChanged();
}

std::optional<ProjectStore::Entry> ProjectStore::refreshEntry(const QUuid& projectID) {
    const std::optional<Entry> listed = entry(projectID);
    if (!listed || isBeingRecorded(projectID))
        return listed;
    LockedProjectRead current(listed->package);
    const std::optional<RecordingProject>& onDisk = current.project();
    if (!onDisk || onDisk->id != projectID) {
        // Gone or unreadable: the next scan tells which; the listing stays.
        qCWarning(log::projects, "Could not read %s again: %s", qUtf8Printable(listed->package.projectFilePath()),
                  qUtf8Printable(current.readError()));
        return listed;
    }
    const bool recording = onDisk->status == RecordingProject::Status::recording;
    if (recording && current.holder() == LockedProjectRead::Holder::thisRead) {
        // Its process has died, or this is the moment after its last write:
        // judged as the scan judges it, under a lock of its own.
        const RecordingProject read = *onDisk;
        current.unlock();
        ScannedTake scanned = recoverUnlessRecorded(read, listed->package, *m_timing, m_writer);
        replaceEntryProject(scanned.project);
        setRecordedElsewhere(projectID, scanned.recordedElsewhere);
        if (scanned.report)
            addRecoveryReports({*scanned.report});
        return entry(projectID);
    }
    replaceEntryProject(*onDisk);
    setRecordedElsewhere(projectID, current.isRecordedElsewhere());
    return entry(projectID);
}

void ProjectStore::checkRecordedElsewhere() {
    const std::set<QUuid> ids = m_recordedElsewhere;
    for (const QUuid& id : ids) {
        const std::optional<Entry> listed = entry(id);
        if (!listed) {
            setRecordedElsewhere(id, false);
            continue;
        }
        // The cheap look first: a take still held is not read again.
        FolderLock probe;
        if (probe.tryLock(listed->package.directory()) == FolderLock::Outcome::busy)
            continue;
        probe.unlock();
        refreshEntry(id);
    }
}

bool ProjectStore::refuseWhileRecorded(const Entry& entry, const QString& context) {
    if (!isBeingRecorded(entry.project.id))
        return false;
    reportRefusal(QStringLiteral("“%1” is being recorded, so it was kept as it is.").arg(entry.project.name), context);
    qCWarning(log::projects, "Refusing to %s the project being recorded", qUtf8Printable(context));
    return true;
}

void ProjectStore::rename(const Entry& entry, const QString& name) {
    const QString trimmed = name.trimmed();
    const QString context = QStringLiteral("rename project");
    if (trimmed.isEmpty())
        return;
    if (refuseWhileRecorded(entry, context))
        return;
    const LockedProjectRead current(entry.package);
    if (refuseWhileHeldElsewhere(current, entry.package, context))
        return;
    // The name changes on the record as it is now, which may be newer than
    // this store's copy; one that cannot be read holds nothing to keep.
    const std::optional<RecordingProject>& onDisk = current.project();
    RecordingProject renamed = onDisk && onDisk->id == entry.project.id ? *onDisk : entry.project;
    renamed.name = trimmed;
    write(renamed, entry.package, context);
}

void ProjectStore::deleteProject(const Entry& entry) {
    const QString context = QStringLiteral("delete project");
    if (refuseWhileRecorded(entry, context))
        return;
    {
        // Another process's live take still writes there.
        const LockedProjectRead current(entry.package);
        if (refuseWhileHeldElsewhere(current, entry.package, context))
            return;
    }
    const QString folder = entry.package.directory();
    if (!isInsideLibrary(folder, m_projectsDirectory)) {
        m_lastError = RendivoError::projectDirectoryUnavailable(folder).info();
        emit lastErrorChanged();
        qCCritical(log::projects, "Refusing to delete a project outside the library: %s", qUtf8Printable(folder));
        return;
    }
    if (!m_moveToTrash(folder)) {
        // The user was promised the Trash: keep the folder rather than delete it for good.
        const FileError error(0, QStringLiteral("“%1” could not be moved to the Trash, so it was kept.")
                                     .arg(QFileInfo(folder).fileName()));
        reportFailure(error, QStringLiteral("delete project"));
        qCCritical(log::projects, "Failed to delete project: %s", error.what());
        return;
    }
    removeEntry(entry.project.id);
    m_index.setFolder(entry.project.id, std::nullopt);
    emit indexChanged();
    saveLibraryIndex();
    qCInfo(log::projects, "Deleted project %s", qUtf8Printable(json::uuidToText(entry.project.id)));
}

void ProjectStore::removeEntry(const QUuid& projectID) {
    setRecordedElsewhere(projectID, false);
    const auto removed = std::erase_if(m_entries, [&](const Entry& e) { return e.project.id == projectID; });
    if (removed > 0)
        emit entriesChanged();
}

ProjectCollection ProjectStore::createFolder(const QString& name) {
    const ProjectCollection folder = m_index.createFolder(name);
    emit indexChanged();
    saveLibraryIndex();
    return folder;
}

void ProjectStore::renameFolder(const QUuid& folderID, const QString& name) {
    m_index.renameFolder(folderID, name);
    emit indexChanged();
    saveLibraryIndex();
}

void ProjectStore::deleteFolder(const QUuid& folderID) {
    m_index.removeFolder(folderID);
    emit indexChanged();
    saveLibraryIndex();
}

void ProjectStore::setFolder(const QUuid& projectID, const std::optional<QUuid>& folderID) {
    m_index.setFolder(projectID, folderID);
    emit indexChanged();
    saveLibraryIndex();
}

void ProjectStore::saveLibraryIndex() {
    if (isIndexUnread()) {
        // The file holds folders this index never read: writing it would
        // replace them with the few changes made since.
        qCWarning(log::projects, "Not saving the library index: %s could not be read and is left as it is",
                  qUtf8Printable(libraryIndexPath()));
        return;
    }
    try {
        m_index.save(libraryIndexPath());
    } catch (const std::exception& error) {
        reportFailure(error, QStringLiteral("save library index"));
        qCCritical(log::projects, "Failed to save library index: %s", error.what());
    }
}

std::optional<QString> ProjectStore::recoveryMessage(const RecoveryReport& report) {
    const QString quoted = QStringLiteral("“") + report.name + QStringLiteral("”");
    switch (report.status) {
    case RecordingProject::Status::failed:
        return quoted + QStringLiteral(" did not close normally and no usable screen recording could be recovered. "
                                       "Its files were kept in the library folder.");
    case RecordingProject::Status::recovered: {
        QString ending = QStringLiteral(".");
        if (!report.droppedTracks.isEmpty())
            ending = QStringLiteral("; the ") + report.droppedTracks.join(QStringLiteral(", ")) + QStringLiteral(" track") +
                     (report.droppedTracks.size() == 1 ? QStringLiteral(" was") : QStringLiteral("s were")) +
                     QStringLiteral(" incomplete and left out.");
        return QStringLiteral("Rendivo recovered ") + quoted + QStringLiteral(", which did not close normally. ") +
               formatTime(report.duration) + QStringLiteral(" of screen recording is safe") + ending;
    }
    default:
        return std::nullopt;
    }
}

void ProjectStore::dismissRecoveryReport(const QUuid& projectID) {
    const auto removed = std::erase_if(m_recoveryReports, [&](const RecoveryReport& r) { return r.projectID == projectID; });
    if (removed > 0)
        emit recoveryReportsChanged();
}

}  // namespace rendivo

#include "moc_ProjectStore.cpp"

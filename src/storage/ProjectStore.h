#pragma once

#include "model/Error.h"
#include "storage/LibraryIndex.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectRecovery.h"
#include "storage/RecoveryReport.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUuid>

#include <functional>
#include <mutex>
#include <set>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace rendivo {

class AnnotationSaveQueue;
class FolderLock;
class LockedProjectRead;
class TrackTimingReader;

// The one observable model of the projects in the library: lists the
// project folders of "Projects" (newest first), keeps "library.json", the
// recovery reports of interrupted takes and the id of the take being
// recorded. The only place that creates, saves, renames, files and deletes
// projects.
//
// Lives on the main thread; every operation runs there synchronously except
// reload(), which scans on a worker thread and applies its result when it
// resumes (of overlapping reloads of the same folder, the one that finishes
// last wins; a scan of a folder left while it ran lists nothing). Until the
// first scan of the current folder has been applied, `entries` is not the
// library's listing (isListed is false): whoever shows it must not read an
// empty list as an empty library.
// Everyday failures are reported through lastError, the error log and the
// "projects" log category; only the two that create a project throw.
//
// Other processes of the user may share the library: the folder of the take
// this process records stays locked while it is the active recording, and a
// scan leaves alone a take whose folder another process holds
// (recoverUnlessRecorded). Every other write of a project's record reads it
// again under that lock first (LockedProjectRead), so that no copy this
// store holds replaces what another program wrote since: a rename renames
// the record as it is now, and a whole-document save based on an older
// record is refused. The takes another process records are known by the
// scan, and looked at again every kRecordedElsewhereCheckMs while there are
// any, until their record is final.
//
// A "library.json" that is there but could not be read (memory ran out, or
// it could not be opened) leaves the index empty and is never written over
// until a read of it succeeds: the user's folders are still in it, and a
// launch with enough memory shows them again.
class ProjectStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isListed READ isListed NOTIFY isListedChanged)

public:
    struct Entry {
        RecordingProject project;
        ProjectPackage package;
        bool operator==(const Entry&) const = default;
    };

    struct ScanResult {
        std::vector<Entry> entries;
        std::vector<RecoveryReport> recoveries;
        std::vector<QUuid> recordedElsewhere;  // takes another process holds
    };

    static constexpr qint64 kLibraryIndexLimit = 8'388'608;  // only smaller files are decoded
    static constexpr int kRecordedElsewhereCheckMs = 2000;

    enum class SaveOutcome {
        written,
        failed,   // the write failed: reported, and the file is as it was
        refused,  // another program changed or records the project: reported, the file is as it is
    };

    // What the store asks of the platform; tests hand in doubles.
    struct Services {
        std::shared_ptr<const TrackTimingReader> timing;  // default: FFmpeg demuxing
        ProjectFileWriter writer;                         // default: atomic write
        std::function<bool(const QString& path)> moveToTrash;  // default: the freedesktop Trash
    };

    explicit ProjectStore(QString projectsDirectory, Services services = {}, QObject* parent = nullptr);
    ~ProjectStore() override;

    const std::vector<Entry>& entries() const { return m_entries; }
    const std::optional<ErrorInfo>& lastError() const { return m_lastError; }
    bool isLoading() const { return m_isLoading; }
    // Whether `entries` lists the current "Projects" folder: a scan of it has
    // been applied (operations since then keep it up to date). False from
    // construction and from a change of library folder until then.
    bool isListed() const { return m_isListed; }
    const std::vector<RecoveryReport>& recoveryReports() const { return m_recoveryReports; }
    const LibraryIndex& index() const { return m_index; }
    // Whether the last read of "library.json" found it there but could not
    // read it: the index is empty, changes to it are kept in memory only,
    // and saveLibraryIndex() leaves the file as it is.
    bool isIndexUnread() const { return m_indexProblem != IndexProblem::none; }
    // Why the last read could not read it, for what the person is told.
    enum class IndexProblem { none, unreadable, outOfMemory, tooLarge, malformed };
    IndexProblem indexProblem() const { return m_indexProblem; }
    // The home screen may change the index directly, then call saveLibraryIndex().
    // indexChanged follows from the event loop, after the change.
    LibraryIndex& mutableIndex();
    const std::optional<QUuid>& activeRecordingProjectID() const { return m_activeRecordingProjectID; }
    // A change lets go of the folder lock createRecordingProject took.
    void setActiveRecordingProjectID(const std::optional<QUuid>& id);
    const QString& projectsDirectory() const { return m_projectsDirectory; }
    QString libraryIndexPath() const;

    QCoro::Task<> reload();
    void changeLibraryFolder(const QString& projectsDirectory);

    std::optional<Entry> entry(const QUuid& projectID) const;
    std::vector<Entry> entries(const std::optional<QUuid>& folderID) const;
    int entryCount(const QUuid& folderID) const;

    // Makes the project folder (named after the project), writes
    // "project.json" and lists it first. Throws RendivoError
    // projectDirectoryUnavailable when "Projects" cannot be created, the
    // platform's error otherwise.
    ProjectPackage createProject(const RecordingProject& project);
    // The same for the record of a take that starts, which becomes the active
    // recording: its folder is locked (FolderLock) before the record is
    // written, and stays locked until the active recording changes (the take's
    // final save, or the removal of a take that never started, is done by
    // then), so that another process's scan leaves the take alone. A folder
    // that cannot be locked is logged and the take goes on without the lock.
    ProjectPackage createRecordingProject(const RecordingProject& project);
    // Stamps modifiedAt and writes "project.json" with the whole record.
    // `project.modifiedAt` names the record it was made from (as read, or as
    // the last save stamped it: see entry()). When "project.json" now holds
    // another one (another program wrote it since), or another process
    // records the project, nothing is written: the refusal is reported like
    // a failure and the entry becomes the record on disk. The take this
    // process records is written as given. When the write itself fails, the
    // failure is reported and the entry still takes the changes (with the
    // stamp of the record on disk).
    SaveOutcome save(const RecordingProject& project, const ProjectPackage& package);
    // The writes of every project's "annotations.json"; the store's
    // destruction waits for them.
    AnnotationSaveQueue& annotationSaves() const { return *m_annotationSaves; }
    // Neither renames nor deletes the project being recorded, here or by
    // another process (its take still writes there): the refusal is reported
    // like a failure. A rename renames the record on disk as it is now, which
    // the entry becomes.
    void rename(const Entry& entry, const QString& name);
    // Moves the folder to the Trash. When the Trash refuses, the folder stays
    // and the failure is reported: a project is never deleted for good here.
    void deleteProject(const Entry& entry);
    bool isBeingRecorded(const QUuid& projectID) const { return m_activeRecordingProjectID == projectID; }
    // Whether another process held the listed take's folder when it was last
    // looked at, its record saying "recording".
    bool isRecordedElsewhere(const QUuid& projectID) const { return m_recordedElsewhere.contains(projectID); }
    // Reads the project's record again and makes it the entry; a take whose
    // process has died is recovered and reported as the scan would. The
    // take this process records is left as it is. Nothing when not listed.
    std::optional<Entry> refreshEntry(const QUuid& projectID);
    // What the timer does while takes are recorded elsewhere: a take whose
    // folder is free now is read again (refreshEntry).
    void checkRecordedElsewhere();
    void removeEntry(const QUuid& projectID);

    ProjectCollection createFolder(const QString& name);
    void renameFolder(const QUuid& folderID, const QString& name);
    void deleteFolder(const QUuid& folderID);
    void setFolder(const QUuid& projectID, const std::optional<QUuid>& folderID);
    // Writes the index to "library.json", unless that file could not be
    // read (isIndexUnread), which it would replace.
    void saveLibraryIndex();

    static std::optional<QString> recoveryMessage(const RecoveryReport& report);
    void dismissRecoveryReport(const QUuid& projectID);

    // The scan of one reload, run off the main thread.
    static ScanResult scanProjects(const QString& projectsDirectory, const std::optional<QUuid>& activeRecordingID,
                                   const TrackTimingReader& timing, const ProjectFileWriter& writer);
    // The same, asking `isActiveRecording` right before each repair, so that
    // a take started while the scan runs is never repaired.
    static ScanResult scanProjects(const QString& projectsDirectory,
                                   const std::function<bool(const QUuid&)>& isActiveRecording,
                                   const TrackTimingReader& timing, const ProjectFileWriter& writer);
    // The folder name of a new project (without the " 2" counter): at most
    // 80 characters and 240 bytes.
    static QString baseFolderName(const QString& projectName);
    // Newest first, stable.
    static void sortEntries(std::vector<Entry>& entries);

signals:
    void entriesChanged();
    void lastErrorChanged();
    void isLoadingChanged();
    void isListedChanged();
    void recoveryReportsChanged();
    void indexChanged();
    void isIndexUnreadChanged();
    void activeRecordingProjectIDChanged();
    void recordedElsewhereChanged();
    // A write asked for was not made, to keep what another program wrote or
    // records (also reported as lastError): `message` says so to the person.
    void writeRefused(const QString& message);
    void projectsDirectoryChanged();

private:
    void readLibraryIndex();
    void setLoading(bool loading);
    void setListed(bool listed);
    void reportFailure(const std::exception& error, const QString& context);
    // reportFailure for a write left undone on purpose, and writeRefused.
    void reportRefusal(const QString& message, const QString& context);
    // Reports the refusal when `entry` is the take this process records.
    bool refuseWhileRecorded(const Entry& entry, const QString& context);
    // createProject, locking the new folder in `lock` when given.
    ProjectPackage makeProject(const RecordingProject& project, FolderLock* lock);
    // Stamps and writes the record, and makes it the entry.
    SaveOutcome write(const RecordingProject& project, const ProjectPackage& package, const QString& context);
    // Refuses a write to a take another process records, or to a record
    // another process holds for longer than a write takes; the entry becomes
    // the record read.
    bool refuseWhileHeldElsewhere(const LockedProjectRead& current, const ProjectPackage& package,
                                  const QString& context);
    // The entry becomes `project` (when listed); notifies only on a change.
    void replaceEntryProject(const RecordingProject& project);
    void setRecordedElsewhere(const QUuid& projectID, bool recorded);
    void setRecordedElsewhere(std::set<QUuid> ids);
    void addRecoveryReports(const std::vector<RecoveryReport>& reports);

    QString m_projectsDirectory;
    std::shared_ptr<const TrackTimingReader> m_timing;
    ProjectFileWriter m_writer;
    std::function<bool(const QString&)> m_moveToTrash;
    std::vector<Entry> m_entries;
    std::optional<ErrorInfo> m_lastError;
    bool m_isLoading = false;
    bool m_isListed = false;
    std::vector<RecoveryReport> m_recoveryReports;
    LibraryIndex m_index;
    IndexProblem m_indexProblem = IndexProblem::none;
    std::optional<QUuid> m_activeRecordingProjectID;
    // Held on the active recording's folder from its creation on.
    std::unique_ptr<FolderLock> m_activeRecordingLock;
    // The same id for the scans on worker threads, which read it when they
    // decide, not when they start.
    struct SharedActiveID {
        std::mutex mutex;
        std::optional<QUuid> id;
    };
    std::shared_ptr<SharedActiveID> m_sharedActiveID = std::make_shared<SharedActiveID>();
    std::unique_ptr<AnnotationSaveQueue> m_annotationSaves;
    std::set<QUuid> m_recordedElsewhere;
    // Runs only while m_recordedElsewhere holds a take.
    QTimer* m_recordedElsewhereTimer = nullptr;
};

}  // namespace rendivo

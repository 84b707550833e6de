#pragma once

// The writes of "annotations.json", off the GUI thread. Each project folder
// has its own queue of one: at most one write of a folder runs and one
// document waits; a newer document replaces the waiting one, so every
// change asks for a write, the writes of a busy moment are coalesced, and
// the last document given always reaches the disk. A folder's writes never
// overlap and never pass each other, whichever writer gives them (the
// editor after each annotation change, the take's final save): each goes
// through ProjectPackage::saveAnnotations here.
//
// Owned by the project store, which lives as long as the application; any
// thread may call it. Destruction writes every waiting document and waits
// for the running write.

#include "model/LiveAnnotationDocument.h"
#include "storage/ProjectPackage.h"

#include <QPointer>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

namespace rendivo {

class SerialQueue;

// A write's outcome: the failure's description, none once written.
using AnnotationSaveOutcome = std::optional<QString>;

// Writes "annotations.json" at once; a failure is logged in "annotation" and
// recorded in the error log under "save annotations", never thrown.
AnnotationSaveOutcome saveAnnotationsReporting(const ProjectPackage& package, const LiveAnnotationDocument& document);

class AnnotationSaveQueue {
public:
    // What writes one document; throws on failure. Tests hand in one that
    // waits or records.
    using Writer = std::function<void(const ProjectPackage& package, const LiveAnnotationDocument& document)>;

    // By default a write is ProjectPackage::saveAnnotations.
    explicit AnnotationSaveQueue(Writer writer = {});
    ~AnnotationSaveQueue();

    AnnotationSaveQueue(const AnnotationSaveQueue&) = delete;
    AnnotationSaveQueue& operator=(const AnnotationSaveQueue&) = delete;

    // Asks for a write of `document` into the package's folder and returns at
    // once. `done` gets the outcome of the write that carried it, on the
    // application's main thread, where `context` lives, unless `context` is
    // gone by then; a document replaced before its write, or written by a
    // flush, gets none.
    void save(const ProjectPackage& package, LiveAnnotationDocument document, QObject* context,
              std::function<void(const AnnotationSaveOutcome&)> done);

    // Writes the folder's waiting document on the calling thread, once a
    // running write has ended, and answers the outcome of the folder's last
    // write (none when nothing failed or nothing was written).
    AnnotationSaveOutcome flush(const ProjectPackage& package);

    // Writes `document` on the calling thread in place of a waiting one,
    // once a running write has ended.
    AnnotationSaveOutcome saveNow(const ProjectPackage& package, const LiveAnnotationDocument& document);

private:
    struct Pending {
        ProjectPackage package;
        LiveAnnotationDocument document;
        QPointer<QObject> context;
        std::function<void(const AnnotationSaveOutcome&)> done;
    };
    struct Folder {
        std::optional<Pending> waiting;
        bool writing = false;  // a write runs, on the worker or a caller's thread
        AnnotationSaveOutcome lastOutcome;
    };

    AnnotationSaveOutcome write(const ProjectPackage& package, const LiveAnnotationDocument& document) const;
    void writeWaiting(const QString& directory);
    // Takes the folder's waiting document once no write of it runs, and
    // marks the folder as written by the caller.
    std::optional<Pending> claim(std::unique_lock<std::mutex>& lock, Folder& folder);
    void finish(const QString& directory, const AnnotationSaveOutcome& outcome);

    Writer m_writer;
    std::mutex m_mutex;
    std::condition_variable m_written;
    std::map<QString, Folder> m_folders;
    std::unique_ptr<SerialQueue> m_worker;
};

}  // namespace rendivo

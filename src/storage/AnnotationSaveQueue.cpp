/*
 * Coalesces annotation writes per project folder. save() stores the newest document as the
 * folder's waiting entry and queues a worker job only when none was waiting, so one job serves any
 * number of replacements. Every writer (the worker's writeWaiting, flush, saveNow) waits under
 * m_mutex until the folder's writing flag is clear, then sets it, writes outside the lock, and
 * calls finish, which clears the flag and wakes the other writers through m_written. Each folder
 * keeps its last outcome so that flush can answer it when nothing waits.
 */
#include "storage/AnnotationSaveQueue.h"

#include "model/Error.h"
#include "model/ErrorLog.h"
#include "model/LogCategories.h"
#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <vector>

namespace rendivo {

namespace {

// Runs the write and turns a std::exception into its description, after logging it and recording
// it under "save annotations"; nullopt means the write succeeded.
AnnotationSaveOutcome reporting(const std::function<void()>& write) {
    try {
        write();
        return std::nullopt;
    } catch (const std::exception& error) {
        const QString description = errorInfo(error).description;
        qCCritical(log::annotation).noquote() << "Could not save annotations: " + description;
        ErrorLog::shared().record(error, QStringLiteral("save annotations"));
        return description;
    }
}

}  // namespace

AnnotationSaveOutcome saveAnnotationsReporting(const ProjectPackage& package, const LiveAnnotationDocument& document) {
    return reporting([&] { package.saveAnnotations(document); });
}

// An empty Writer falls back to ProjectPackage::saveAnnotations. The serial worker runs the queued
// writeWaiting jobs one after another.
AnnotationSaveQueue::AnnotationSaveQueue(Writer writer)
    : m_writer(writer ? std::move(writer)
                      : [](const ProjectPackage& package, const LiveAnnotationDocument& document) {
                            package.saveAnnotations(document);
                        }),
      m_worker(std::make_unique<SerialQueue>(QStringLiteral("com.rendivo.annotation-save"))) {}

AnnotationSaveOutcome AnnotationSaveQueue::write(const ProjectPackage& package,
                                                 const LiveAnnotationDocument& document) const {
    return reporting([&] { m_writer(package, document); });
}

AnnotationSaveQueue::~AnnotationSaveQueue() {
    // The waiting packages are copied out under the lock and flushed after it is released, because
    // flush takes m_mutex itself.
    std::vector<ProjectPackage> waiting;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [directory, folder] : m_folders)
            if (folder.waiting)
                waiting.push_back(folder.waiting->package);
    }
    for (const ProjectPackage& package : waiting)
        flush(package);
    m_worker.reset();  // the jobs still queued find nothing waiting
}

void AnnotationSaveQueue::save(const ProjectPackage& package, LiveAnnotationDocument document, QObject* context,
                               std::function<void(const AnnotationSaveOutcome&)> done) {
    const QString directory = package.directory();
    bool jobQueued = false;
    {
        std::lock_guard lock(m_mutex);
        Folder& folder = m_folders[directory];
        // A waiting document always has a job queued after it.
        jobQueued = folder.waiting.has_value();
        folder.waiting = Pending{package, std::move(document), context, std::move(done)};
    }
    // Only the first document of a run queues a job. Example: three saves before the worker runs
    // give one job, which writes only the third document; the first two callbacks are dropped with
    // their Pending.
    if (!jobQueued)
        m_worker->async([this, directory] { writeWaiting(directory); });
}

std::optional<AnnotationSaveQueue::Pending> AnnotationSaveQueue::claim(std::unique_lock<std::mutex>& lock,
                                                                        Folder& folder) {
    // Releases the lock while waiting, so only one writer per folder passes. With nothing waiting
    // it returns nullopt and leaves writing unset.
    m_written.wait(lock, [&folder] { return !folder.writing; });
    if (!folder.waiting)
        return std::nullopt;
    std::optional<Pending> pending = std::move(folder.waiting);
    folder.waiting.reset();
    folder.writing = true;
    return pending;
}

void AnnotationSaveQueue::finish(const QString& directory, const AnnotationSaveOutcome& outcome) {
    {
        std::lock_guard lock(m_mutex);
        Folder& folder = m_folders[directory];
        folder.writing = false;
        folder.lastOutcome = outcome;
    }
    // notify_all, because writers of different folders share this one condition variable.
    m_written.notify_all();
}

void AnnotationSaveQueue::writeWaiting(const QString& directory) {
    std::optional<Pending> pending;
    {
        std::unique_lock lock(m_mutex);
        pending = claim(lock, m_folders[directory]);
    }
    if (!pending)
        return;  // a flush wrote it, or a later job of this folder did
    // The write runs without the lock, so save can set a new waiting document meanwhile. That save
    // queues its own job, and the job's claim waits for this write to finish.
    const AnnotationSaveOutcome outcome = write(pending->package, pending->document);
    // The context is looked at only on the main thread, where it is
    // destroyed: it may go at any time before then.
    if (pending->done && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [context = std::move(pending->context), done = std::move(pending->done), outcome] {
                // The QPointer is null once the context object is destroyed, so done is skipped
                // for a receiver that is gone.
                if (context)
                    done(outcome);
            },
            Qt::QueuedConnection);
    finish(directory, outcome);
}

AnnotationSaveOutcome AnnotationSaveQueue::flush(const ProjectPackage& package) {
    const QString directory = package.directory();
    std::optional<Pending> pending;
    {
        std::unique_lock lock(m_mutex);
        Folder& folder = m_folders[directory];
        // When nothing waits, no write happens and the folder's last outcome is answered; a queued
        // job for this folder later finds nothing.
        pending = claim(lock, folder);
        if (!pending)
            return folder.lastOutcome;
    }
    const AnnotationSaveOutcome outcome = write(pending->package, pending->document);
    finish(directory, outcome);
    return outcome;
}

// A waiting document is dropped unwritten and its done callback is never called; its queued job
// finds nothing and returns.
AnnotationSaveOutcome AnnotationSaveQueue::saveNow(const ProjectPackage& package, const LiveAnnotationDocument& document) {
    const QString directory = package.directory();
    {
        std::unique_lock lock(m_mutex);
        Folder& folder = m_folders[directory];
        m_written.wait(lock, [&folder] { return !folder.writing; });
        folder.waiting.reset();  // this document is the newer one
        folder.writing = true;
    }
    const AnnotationSaveOutcome outcome = write(package, document);
    finish(directory, outcome);
    return outcome;
}

}  // namespace rendivo

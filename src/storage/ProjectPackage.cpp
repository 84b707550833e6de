#include "storage/ProjectPackage.h"

#include "model/AtomicFile.h"
#include "model/ErrorLog.h"
#include "model/Json.h"
#include "model/LogCategories.h"
#include "model/MediaName.h"
#include "model/RendivoError.h"
#include "storage/ProjectSanitizer.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <new>

namespace rendivo {

ProjectPackage::ProjectPackage(QString directory) : m_directory(QDir::cleanPath(std::move(directory))) {}

QString ProjectPackage::filePath(const QString& name) const { return m_directory + QLatin1Char('/') + name; }

QString ProjectPackage::projectFilePath() const { return filePath(QStringLiteral("project.json")); }

QString ProjectPackage::mediaURL(const QString& name) const {
    return filePath(isSafeMediaName(name) ? name : kUnsafeMediaName);
}

bool ProjectPackage::mediaExists(const std::optional<QString>& name) const {
    if (!name || !isSafeMediaName(*name))
        return false;
    const QFileInfo info(mediaURL(*name));
    return info.exists() || info.isSymLink();
}

RecordingProject ProjectPackage::loadProject() const {
    const QString path = projectFilePath();
    BoundedRead read = readFileBounded(path, kProjectFileLimit);
    switch (read.status) {
    case BoundedRead::Status::missing:
        throw FileError(ENOENT, QStringLiteral("The file “project.json” couldn’t be opened because there is no such file."));
    case BoundedRead::Status::unreadable:
        throw FileError(EACCES, QStringLiteral("The file “project.json” couldn’t be opened."));
    case BoundedRead::Status::tooLarge:
        qCCritical(log::projects, "Refusing oversized project file (%lld bytes) at %s", qlonglong(read.size),
                   qUtf8Printable(path));
        throw RendivoError::projectCorrupted(
            m_directory, ErrorInfo{QStringLiteral("DecodingError"), 0,
                                   QStringLiteral("The file of %1 bytes is too large to read.").arg(read.size)});
    case BoundedRead::Status::ok:
        break;
    }
    RecordingProject project;
    try {
        project = json::decodeDocument<RecordingProject>(read.data, kProjectFileLimit);
    } catch (const Error& error) {
        qCCritical(log::projects, "Failed to decode project at %s: %s", qUtf8Printable(path),
                   qUtf8Printable(error.errorDescription()));
        throw RendivoError::projectCorrupted(m_directory, error.info());
    } catch (const std::exception& error) {
        // Out of memory or the like while decoding: still only this project is unreadable.
        qCCritical(log::projects, "Failed to decode project at %s: %s", qUtf8Printable(path), error.what());
        throw RendivoError::projectCorrupted(m_directory);
    }
    read.data.clear();
    return sanitizedAfterLoad(std::move(project));
}

namespace {
// A sidecar refused for its size reads as empty like a damaged one, but it
// may be whole: the log says why, and the error log keeps it under its own
// code, so that a valid file too large or too dense to read is never taken
// for a missing one without a trace.
void recordRefusedSidecar(const QString& name) {
    ErrorLog::shared().record(QStringLiteral("sidecar-too-large"), name);
}

void logRefusedSidecar(const QString& name, const Error& error) {
    qCCritical(log::projects, "Refusing sidecar %s: %s", qUtf8Printable(name), qUtf8Printable(error.errorDescription()));
    recordRefusedSidecar(name);
}

// Memory ran out while the sidecar was read or decoded. The file may well be
// whole and read at another time, so its own code, not the size refusal's:
// the one says "this file is too large for any read", this one "this read
// had no room", and a report must not send anyone looking for damage.
void logSidecarOutOfMemory(const QString& name) {
    qCCritical(log::projects, "Ran out of memory reading sidecar %s; it is read as empty", qUtf8Printable(name));
    ErrorLog::shared().record(QStringLiteral("sidecar-out-of-memory"), name);
}

// Anything else is a sidecar that does not decode, which reads as empty as
// documented; the log still names it.
void logUnreadableSidecar(const QString& name, const std::exception& error) {
    qCWarning(log::projects, "Sidecar %s does not decode and is read as empty: %s", qUtf8Printable(name), error.what());
}
}  // namespace

std::optional<QByteArray> readSidecar(const QString& path) {
    const BoundedRead read = readFileBounded(path, ProjectPackage::kSidecarLimit);
    if (read.status == BoundedRead::Status::tooLarge) {
        qCCritical(log::projects, "Refusing oversized sidecar (%lld bytes)", qlonglong(read.size));
        recordRefusedSidecar(QFileInfo(path).fileName());
        return std::nullopt;
    }
    if (read.status != BoundedRead::Status::ok)
        return std::nullopt;
    return read.data;
}

RecordingEvents ProjectPackage::loadEvents() const {
    try {
        auto bytes = readSidecar(filePath(QStringLiteral("events.json")));
        if (!bytes)
            return {};
        RecordingEvents events = json::decodeDocument<RecordingEvents>(*bytes, kSidecarLimit);
        bytes.reset();  // the repair runs without the text beside the records
        return sanitizedAfterLoad(std::move(events));
    } catch (const json::DocumentTooLarge& error) {
        logRefusedSidecar(QStringLiteral("events.json"), error);
        return {};
    } catch (const std::bad_alloc&) {
        // Documented never to fail: any failure is the empty record, but
        // never without a trace.
        logSidecarOutOfMemory(QStringLiteral("events.json"));
        return {};
    } catch (const std::exception& error) {
        logUnreadableSidecar(QStringLiteral("events.json"), error);
        return {};
    }
}

std::optional<LiveAnnotationDocument> ProjectPackage::loadAnnotations() const {
    try {
        auto bytes = readSidecar(filePath(QStringLiteral("annotations.json")));
        if (!bytes)
            return std::nullopt;
        LiveAnnotationDocument document = json::decodeDocument<LiveAnnotationDocument>(*bytes, kSidecarLimit);
        bytes.reset();
        return sanitizedAfterLoad(std::move(document));
    } catch (const json::DocumentTooLarge& error) {
        logRefusedSidecar(QStringLiteral("annotations.json"), error);
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        logSidecarOutOfMemory(QStringLiteral("annotations.json"));
        return std::nullopt;
    } catch (const std::exception& error) {
        logUnreadableSidecar(QStringLiteral("annotations.json"), error);
        return std::nullopt;
    }
}

void ProjectPackage::saveEvents(const RecordingEvents& events) const {
    writeFileAtomically(filePath(QStringLiteral("events.json")), json::encodeDocument(events));
}

void ProjectPackage::saveAnnotations(const LiveAnnotationDocument& document) const {
    writeFileAtomically(filePath(QStringLiteral("annotations.json")), json::encodeDocument(document));
}

void ProjectPackage::saveWhiteboard(const WhiteboardDocument& document) const {
    writeFileAtomically(filePath(QStringLiteral("whiteboard.json")), json::encodeDocument(document));
}

}  // namespace rendivo

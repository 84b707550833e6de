#pragma once

#include "model/LiveAnnotationDocument.h"
#include "model/RecordingEvents.h"
#include "model/RecordingProject.h"
#include "model/WhiteboardDocument.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace rendivo {

// One project folder seen as a unit: the only way "project.json" and the
// sidecars are read, and the only way a stored media name becomes a path.
// A plain value that holds no open file and caches nothing; every call goes
// to the file system, on the caller's thread. Every write is atomic.
class ProjectPackage {
public:
    static constexpr qint64 kProjectFileLimit = 67'108'864;   // 64 MiB
    static constexpr qint64 kSidecarLimit = 268'435'456;      // 256 MiB

    ProjectPackage() = default;
    explicit ProjectPackage(QString directory);

    const QString& directory() const { return m_directory; }
    bool operator==(const ProjectPackage&) const = default;

    QString projectFilePath() const;
    // The folder joined with the name, or with ".unsafe-media-name" when the
    // name breaks the safe-name rule. Never touches the disk.
    QString mediaURL(const QString& name) const;
    // False for an absent or unsafe name (without touching the disk), else
    // whether anything exists at mediaURL.
    bool mediaExists(const std::optional<QString>& name) const;

    // Reads, checks, decodes and repairs "project.json". Throws FileError when
    // it cannot be read, RendivoError projectCorrupted when it is too large
    // or does not decode.
    RecordingProject loadProject() const;

    // Never fails: a missing, oversized or undecodable file gives the empty
    // record. A file refused for its size, or for holding more records than
    // a read may keep (a valid file of dense small elements can), is logged
    // and recorded in the error log as "sidecar-too-large" with its name; a
    // read that runs out of memory, as "sidecar-out-of-memory".
    RecordingEvents loadEvents() const;
    // Nothing when the file is missing, oversized or undecodable; refusals
    // for size and reads out of memory are recorded as for the events.
    std::optional<LiveAnnotationDocument> loadAnnotations() const;

    // Encode first, then write atomically; errors are thrown unchanged and
    // the previous file stays as it was.
    void saveEvents(const RecordingEvents& events) const;
    void saveAnnotations(const LiveAnnotationDocument& document) const;
    void saveWhiteboard(const WhiteboardDocument& document) const;

private:
    QString filePath(const QString& name) const;
    QString m_directory;
};

// A sidecar's bytes, or nothing when it is missing, unreadable or larger
// than 256 MiB (logged and recorded in the error log; the file is not read).
std::optional<QByteArray> readSidecar(const QString& path);

}  // namespace rendivo

/*
 * Rebuilds the record of a take that did not end normally from the movies in its folder, and
 * decides whether a take found saying "recording" may be repaired at all. listScreenSegmentFiles
 * puts the screen files in recording order. recoverInterruptedProject uses that order to fill in
 * source changes and missing track names, measures each movie through the TrackTimingReader, and
 * sets duration and status. It then hands the encoded record to the ProjectFileWriter.
 * recoverUnlessRecorded runs that repair only after a FolderLock on the folder and a fresh read of
 * "project.json" under it. isInsideLibrary compares a folder's parent with the library folder.
 */
#include "storage/ProjectRecovery.h"

#include "model/AtomicFile.h"
#include "model/Json.h"
#include "model/LogCategories.h"
#include "platform/FolderLock.h"
#include "platform/TrackTimingReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>

namespace rendivo {

QString trackLabelCamera() { return QStringLiteral("camera"); }
QString trackLabelMicrophone() { return QStringLiteral("microphone"); }
QString trackLabelSystemAudio() { return QStringLiteral("system audio"); }
QString trackLabelWhiteboard() { return QStringLiteral("whiteboard"); }

// Exceptions from writeFileAtomically pass straight out of the writer; recoverInterruptedProject
// catches them.
ProjectFileWriter defaultProjectFileWriter() {
    return [](const QString& path, const QByteArray& data) { writeFileAtomically(path, data); };
}

QStringList listScreenSegmentFiles(const QString& projectFolder) {
    QDir dir(projectFolder);
    if (!dir.exists())
        return {};
    // Hidden and system entries are listed too, so a matching file is found whatever its
    // attributes.
    const QStringList all = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList names;
    for (const QString& name : all)
        if (name == QLatin1String("screen.mov") || (name.startsWith(QLatin1String("screen-")) && name.endsWith(QLatin1String(".mov"))))
            names << name;

    // "screen.mov" first, then numbered segments by their number, then any
    // other "screen-….mov" by text.
    static const QRegularExpression numbered(QStringLiteral("^screen-(\\d+)\\.mov$"));
    struct Key {
        int group;
        double number;
        QString text;
    };
    // Example: "screen.mov" gives group 0, "screen-11.mov" gives group 1 with number 11, and
    // "screen-x.mov" gives group 2. That yields screen.mov, screen-2.mov, screen-11.mov,
    // screen-100.mov, screen-x.mov.
    auto keyOf = [](const QString& name) {
        if (name == QLatin1String("screen.mov"))
            return Key{0, 0, name};
        const auto match = numbered.match(name);
        if (match.hasMatch())
            return Key{1, match.captured(1).toDouble(), name};
        return Key{2, 0, name};
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const Key ka = keyOf(a), kb = keyOf(b);
        if (ka.group != kb.group)
            return ka.group < kb.group;
        if (ka.number != kb.number)
            return ka.number < kb.number;
        // Equal numbers fall back to the UTF-8 bytes: "screen-007.mov" and "screen-7.mov" both
        // have 7, and "screen-007" comes first because '0' < '7'.
        return ka.text.toUtf8() < kb.text.toUtf8();
    });
    return names;
}

bool isInsideLibrary(const QString& projectFolder, const QString& projectsFolder) {
    auto resolved = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // A path that does not exist has no canonical form and is compared in its cleaned form.
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    const QString folder = QDir::cleanPath(projectFolder);
    const QString projects = QDir::cleanPath(projectsFolder);
    const QFileInfo folderInfo(folder);
    // Only the parent is resolved; the folder's own name is then checked on its own.
    if (resolved(folderInfo.path()) != resolved(projects))
        return false;
    const QString name = folderInfo.fileName();
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

RecoveryResult recoverInterruptedProject(const RecordingProject& project, const ProjectPackage& package,
                                         const TrackTimingReader& timing, const ProjectFileWriter& writer) {
    using MediaType = TrackTimingReader::MediaType;
    RecordingProject working = project;

    // Screen segments, when the record names none.
    if (working.sourceTimeline().empty()) {
        const QStringList segments = listScreenSegmentFiles(package.directory());
        if (!segments.isEmpty()) {
            working.media.screen = segments.first();
            // The first segment becomes the main screen file and the rest, in order, the extra
            // segments.
            working.media.screenSegments.assign(segments.begin() + 1, segments.end());
            std::vector<CaptureSourceChange> changes;
            for (qsizetype i = 0; i < segments.size(); ++i) {
                CaptureSourceChange change;
                change.id = QUuid::createUuid();
                // The first segment starts at 0; each later one starts where its video track
                // starts, or at 0 when that time cannot be read.
                change.t = i == 0 ? 0.0 : timing.trackStartTime(package.mediaURL(segments[i]), MediaType::video).value_or(0.0);
                if (!std::isfinite(change.t) || change.t < 0)
                    change.t = 0;
                // Every change copies the record's single source description, since the folder
                // tells nothing else about each segment.
                change.kind = working.source.kind;
                change.displayID = working.source.displayID;
                change.windowID = working.source.windowID;
                change.pixelWidth = working.source.pixelWidth;
                change.pixelHeight = working.source.pixelHeight;
                change.windowTitle = working.source.title;
                change.file = segments[i];
                changes.push_back(change);
            }
            working.sources = std::move(changes);
        }
    }

    // A pointer to the MediaFiles member lets the loops below treat all four optional tracks
    // alike.
    struct Track {
        std::optional<QString> MediaFiles::*field;
        QString standardName;
        MediaType type;
        QString label;
    };
    const Track tracks[] = {
        {&MediaFiles::camera, QStringLiteral("camera.mov"), MediaType::video, trackLabelCamera()},
        {&MediaFiles::microphone, QStringLiteral("microphone.mov"), MediaType::audio, trackLabelMicrophone()},
        {&MediaFiles::systemAudio, QStringLiteral("systemAudio.mov"), MediaType::audio, trackLabelSystemAudio()},
        {&MediaFiles::whiteboard, QStringLiteral("whiteboard.mov"), MediaType::video, trackLabelWhiteboard()},
    };

    // Name the track files the record misses.
    for (const Track& track : tracks)
        if (!(working.media.*track.field) && package.mediaExists(track.standardName))
            working.media.*track.field = track.standardName;
    // An existing "events.json" is named whatever the record held before.
    if (package.mediaExists(QStringLiteral("events.json")))
        working.media.events = QStringLiteral("events.json");

    // The screen end.
    double measuredEnd = 0;
    // The screen end is the latest video end among timeline files that exist and can be measured;
    // it stays 0 when none can.
    for (const CaptureSourceChange& change : working.sourceTimeline()) {
        if (!change.file || !package.mediaExists(*change.file))
            continue;
        if (auto end = timing.trackEndTime(package.mediaURL(*change.file), MediaType::video))
            measuredEnd = std::max(measuredEnd, *end);
    }
    // Frozen here, before the other tracks raise measuredEnd.
    const double screenEnd = measuredEnd;

    // The other tracks: at most 5 s beyond the last screen frame.
    QStringList dropped;
    for (const Track& track : tracks) {
        std::optional<QString>& name = working.media.*track.field;
        if (!name)
            continue;
        // A track whose file is gone or cannot be measured loses its name, and its label goes into
        // the report.
        if (!package.mediaExists(*name)) {
            name.reset();
            dropped << track.label;
            continue;
        }
        const auto end = timing.trackEndTime(package.mediaURL(*name), track.type);
        if (!end) {
            name.reset();
            dropped << track.label;
            continue;
        }
        // Other tracks lengthen the take only past a real screen end, by at most 5 s. Example:
        // screen ending at 60 s with a microphone ending at 68 s gives 65 s; a microphone ending
        // at 62 s gives 62 s.
        if (screenEnd > 0.5)
            measuredEnd = std::max(measuredEnd, std::min(*end, screenEnd + 5));
    }

    // A take needs over half a second of finite length to count as recovered; otherwise it is
    // marked failed and keeps its previous duration.
    if (measuredEnd > 0.5 && std::isfinite(measuredEnd)) {
        working.duration = measuredEnd;
        working.status = RecordingProject::Status::recovered;
        // Trim end, chapters and zoom markers beyond the measured end are cleared, so the record
        // refers only to recorded time.
        if (working.edit.trimEnd && *working.edit.trimEnd > measuredEnd)
            working.edit.trimEnd.reset();
        std::erase_if(working.chapters, [&](const Chapter& c) { return c.time > measuredEnd; });
        std::erase_if(working.zoomMarkers, [&](const ZoomMarker& z) { return z.time > measuredEnd; });
    } else {
        working.status = RecordingProject::Status::failed;
    }
    // Stamped on every outcome, failed included.
    working.modifiedAt = QDateTime::currentDateTimeUtc();

    const QString status = json::enumName(working.status);
    try {
        writer(package.projectFilePath(), json::encodeDocument(working));
    } catch (const std::exception& error) {
        // The take is reported all the same, so that the user hears of it; the
        // file keeps its checkpoint and a later scan saves the repair.
        qCCritical(log::projects, "Could not write recovered project: %s", error.what());
    }
    qCCritical(log::projects, "Recovered interrupted project → %s (%fs, dropped %lld)", qUtf8Printable(status),
               measuredEnd, qlonglong(dropped.size()));
    // The report carries measuredEnd even for a failed take, where it is at most 0.5 s or not
    // finite.
    return RecoveryResult{working, RecoveryReport{working.id, working.name, working.status, measuredEnd, dropped}};
}

ScannedTake recoverUnlessRecorded(const RecordingProject& project, const ProjectPackage& package,
                                  const TrackTimingReader& timing, const ProjectFileWriter& writer) {
    const auto recover = [&](const RecordingProject& record) {
        RecoveryResult recovered = recoverInterruptedProject(record, package, timing, writer);
        return ScannedTake{std::move(recovered.project), std::move(recovered.report), false};
    };
    // The lock object lives until this function returns, covering the fresh read and the repair.
    FolderLock lock;
    switch (lock.tryLock(package.directory())) {
    case FolderLock::Outcome::busy:
        qCInfo(log::projects, "Leaving %s alone: another process is recording it",
               qUtf8Printable(package.directory()));
        // Another process holds the folder: the caller's record comes back untouched, with no
        // report.
        return ScannedTake{project, std::nullopt, true};
    case FolderLock::Outcome::unavailable:
        // No way to tell a live take from a killed one here; a killed one
        // must not stay unrecovered for good.
        qCWarning(log::projects, "Could not lock %s to see whether a process still records it (%s); recovering it",
                  qUtf8Printable(package.directory()), qUtf8Printable(lock.error()));
        // Repaired from the caller's record, without the fresh read a held lock allows.
        return recover(project);
    case FolderLock::Outcome::held:
        break;
    }
    // The record read before the lock may be older than the take's end.
    RecordingProject current;
    try {
        current = package.loadProject();
    } catch (const std::exception& error) {
        qCCritical(log::projects, "Could not read %s again before recovering it, left for a later scan: %s",
                   qUtf8Printable(package.projectFilePath()), error.what());
        // No report and not marked as recorded elsewhere, so a later scan tries the take again.
        return ScannedTake{project, std::nullopt, false};
    }
    // A take that finished in between, or a folder that now holds another project, is returned as
    // read and not repaired.
    if (current.status != RecordingProject::Status::recording || current.id != project.id)
        return ScannedTake{std::move(current), std::nullopt, false};
    return recover(current);
}

}  // namespace rendivo

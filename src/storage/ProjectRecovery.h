#pragma once

#include "storage/ProjectPackage.h"
#include "storage/RecoveryReport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace rendivo {

class TrackTimingReader;

// How "project.json" is written: atomically, throwing on failure. Tests hand
// in a writer that fails to show that nothing saved is lost.
using ProjectFileWriter = std::function<void(const QString& path, const QByteArray& data)>;
ProjectFileWriter defaultProjectFileWriter();

// Given whether or not "project.json" could be written: when it could not,
// the file keeps its checkpoint and a later scan repairs and reports the take
// again.
struct RecoveryResult {
    RecordingProject project;
    RecoveryReport report;
};

// Turns the folder of a take that did not close normally back into a
// project, going by the movies on disk: finds the screen segments, names the
// track files the record misses, measures every movie, leaves out tracks
// that are missing or unreadable, sets the duration from the screen
// recording, marks it "recovered" or "failed" and writes "project.json".
// Never throws, not even when the write fails; changes no file but
// "project.json".
RecoveryResult recoverInterruptedProject(const RecordingProject& project, const ProjectPackage& package,
                                         const TrackTimingReader& timing, const ProjectFileWriter& writer);

// What a library scan makes of a project whose record says "recording" and
// that this process does not record: the record as it now stands, and the
// report when it was recovered.
struct ScannedTake {
    RecordingProject project;
    std::optional<RecoveryReport> report;
    bool recordedElsewhere;  // another process holds the folder: left as it is
};
// Recovers the take only when no live process records it: the recording
// process holds a lock on the take's folder (FolderLock) from before its
// record first says "recording" until its final save, and the system lets
// go of it when that process dies. A folder locked by someone else is left
// exactly as it is and not reported (recordedElsewhere). A free one is locked here for the
// repair, so that two scans never repair one take at once, and its record
// is read again under the lock: a take whose final save came in between is
// not recording any more. A folder that cannot be locked at all (a file
// system without locks) is repaired as before locks, with a log line.
// Never throws.
ScannedTake recoverUnlessRecorded(const RecordingProject& project, const ProjectPackage& package,
                                  const TrackTimingReader& timing, const ProjectFileWriter& writer);

// "screen.mov" and "screen-N.mov" of a folder, in recording order ("screen.mov"
// first, then by segment number, so screen-100.mov follows screen-11.mov).
QStringList listScreenSegmentFiles(const QString& projectFolder);

// True only for a folder directly inside the "Projects" folder (symbolic
// links resolved on the parents), whose own name is not empty, "." or "..".
bool isInsideLibrary(const QString& projectFolder, const QString& projectsFolder);

// The labels recovery uses for the four optional tracks.
QString trackLabelCamera();
QString trackLabelMicrophone();
QString trackLabelSystemAudio();
QString trackLabelWhiteboard();

}  // namespace rendivo

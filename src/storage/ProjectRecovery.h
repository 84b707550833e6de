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

/*
 * Completes a stopped take on the GUI thread. `finish` copies the coordinator's project and
 * package, fills the media names from the written screen results, tracks and sidecars, sets the
 * duration and status, and awaits a thumbnail when a screen file exists. It then saves once
 * through the project store, resets the coordinator's take state and hands the entry to onFinished
 * and onIdle. With no project or package it takes the short path in `earlyExit`, which neither
 * saves nor resets the take. A failed save only adds a warning and an error-log record, so both
 * paths end in idle.
 */
#include "recording/FinalSave.h"

#include "capture/CameraCaptureService.h"
#include "capture/EventCaptureService.h"
#include "capture/MicrophoneCaptureService.h"
#include "capture/SystemAudioCaptureService.h"
#include "model/Error.h"
#include "model/ErrorLog.h"
#include "model/Json.h"
#include "model/LogCategories.h"
#include "recording/CameraPreviewFeed.h"
#include "recording/RecordingCoordinator.h"
#include "recording/TakeCheckpoint.h"
#include "recording/TakeThumbnail.h"
#include "storage/AnnotationSaveQueue.h"
#include "storage/ProjectStore.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace rendivo {

namespace {

const QString kEventsFile = QStringLiteral("events.json");

}  // namespace

QString FinalSave::saveWarning() {
    return QStringLiteral("The project file could not be saved (check free disk space). The recording's files are in "
                          "the library folder and will be recovered the next time Rendivo opens.");
}

// The first written screen result names the main screen file, even when its change carries no
// file; each later written result that has a file becomes a segment. Unwritten results never clear
// `first`, so results marked written, skipped, written give the screen from the first and one
// segment from the third.
MediaFiles FinalSave::trackFiles(const StoppedTake& take) {
    MediaFiles media;
    bool first = true;
    for (const auto& [change, result] : take.screenResults) {
        if (!result.written)
            continue;
        if (first)
            media.screen = change.file;
        else if (change.file)
            media.screenSegments.push_back(*change.file);
        first = false;
    }
    TakeCheckpoint::nameTracks(media, TakeCheckpoint::Tracks{.camera = take.cameraWritten,
                                                             .microphone = take.microphoneWritten,
                                                             .systemAudio = take.systemAudioWritten,
                                                             .whiteboard = take.whiteboardWritten});
    return media;
}

// Every screen result's last frame time counts here, written or not. For example, frames ending at
// 12.4 s and a take of 12.0 s give 12.4.
double FinalSave::duration(const StoppedTake& take) {
    double lastFrame = 0;
    for (const auto& [change, result] : take.screenResults)
        if (result.summary.lastTime)
            lastFrame = std::max(lastFrame, *result.summary.lastTime);
    return lastFrame > take.takeDuration ? lastFrame : take.takeDuration;
}

// Clears the active recording ID, restores the windows and returns to idle, but never resets the
// take and never calls onFinished.
void FinalSave::earlyExit() {
    RecordingCoordinator& c = m_coordinator;
    c.projectStore().setActiveRecordingProjectID(std::nullopt);
    c.restoreAppWindows();
    c.setState(RecordingState::idle());
    if (const auto onIdle = c.onIdle())
        onIdle();
}

void FinalSave::saveWhiteboard(const StoppedTake& take, const ProjectPackage& package, MediaFiles& media) {
    // A board without a track has nothing to go with.
    if (!take.whiteboardWritten || !take.whiteboardDocument || take.whiteboardDocument->isEmpty())
        return;
    try {
        package.saveWhiteboard(*take.whiteboardDocument);
        // The name is set only after the save returns, so a throw leaves no whiteboard document in
        // the media and the stop carries on.
        media.whiteboardDocument = QStringLiteral("whiteboard.json");
    } catch (const std::exception& e) {
        qCCritical(log::recording, "Could not save whiteboard document: %s", qPrintable(errorInfo(e).description));
    }
}

void FinalSave::saveAnnotations(const StoppedTake& take, const ProjectPackage& package, MediaFiles& media) {
    if (!take.annotations)
        return;
    const LiveAnnotationDocument& document = take.annotations->document;
    // A take with neither marks nor clears writes no file and names none.
    if (document.items.empty() && document.clears.empty())
        return;
    // Through the store's queue, so that no other write of the folder's file
    // runs at the same time or lands after this one. A failure is logged there.
    if (m_coordinator.projectStore().annotationSaves().saveNow(package, document))
        return;
    media.annotations = QStringLiteral("annotations.json");
    qCInfo(log::annotation, "Saved %ld annotations, %ld clears", long(document.items.size()),
           long(document.clears.size()));
}

QCoro::Task<> FinalSave::finish(const StoppedTake& take) {
    RecordingCoordinator& c = m_coordinator;
    if (!c.project() || !c.package()) {
        earlyExit();
        co_return;
    }
    // These are copies, so resetTake can clear the coordinator's project and package while the
    // local entry is still handed to onFinished.
    RecordingProject project = *c.project();
    const ProjectPackage package = *c.package();

    MediaFiles media = trackFiles(take);
    // The sources are rebuilt from the written screen results only, walked in the same order
    // trackFiles used.
    project.sources.clear();
    for (const auto& [change, result] : take.screenResults)
        if (result.written)
            project.sources.push_back(change);
    saveWhiteboard(take, package, media);
    // The events file is named only if it already exists in the package folder; nothing here
    // writes it.
    if (QFile::exists(QDir(package.directory()).filePath(kEventsFile)))
        media.events = kEventsFile;
    saveAnnotations(take, package, media);
    project.handControlMode = c.handControls();
    if (const std::optional<HandTrackingStats>& stats = take.handStats)
        qCInfo(log::hand, "Hand tracking this take: analysed=%ld dropped=%ld fps=%s latency=%sms",
               long(stats->analysedFrames), long(stats->droppedFrames),
               qPrintable(QString::asprintf("%.1f", stats->analysisFPS)),
               qPrintable(QString::asprintf("%.1f", stats->averageLatencyMs)));
    project.media = media;
    if (take.script)
        project.teleprompter = take.script;
    project.duration = duration(take);
    // Dropping the end trim means no trim point from before this take applies to the new duration.
    project.edit.trimEnd.reset();
    if (!take.events.keyboardCaptureEnabled)
        project.edit.keyboardOverlay.enabled = false;

    // The screen file decides the status. With one, the take is ready and gets a thumbnail.
    // Without one, it is marked failed and an error is presented and logged, but the project is
    // still saved and onFinished is skipped below.
    if (project.media.screen) {
        project.status = RecordingProject::Status::ready;
        auto thumbnail = TakeThumbnail::generate(c.platform().videoFrameReader, package.directory(),
                                                 *project.media.screen, TakeThumbnail::frameTime(project.duration));
        // This is the only suspension, and `take` must still be alive when it resumes.
        const std::optional<QString> name = co_await thumbnail;
        if (name)
            project.media.thumbnail = name;
    } else {
        project.status = RecordingProject::Status::failed;
        c.setPresentedError(RendivoError::recordingNotSaved());
        ErrorLog::shared().record(QStringLiteral("recording-not-saved"), QStringLiteral("stop"));
    }

    if (c.projectStore().save(project, package) != ProjectStore::SaveOutcome::written) {
        // The folder keeps the last checkpoint, which the next scan recovers.
        c.appendWarning(saveWarning());
        ErrorLog::shared().record(QStringLiteral("final-save-failed"), QStringLiteral("stop"));
    }
    qCInfo(log::recording, "Recording finished: %fs status=%s", project.duration,
           qPrintable(json::enumName(project.status)));
    // The entry is built before resetTake clears the coordinator's project and package.
    const ProjectStore::Entry entry{project, package};

    // The take is reset before the state goes idle, so its services and project are already
    // cleared when the callbacks run.
    resetTake();
    c.projectStore().setActiveRecordingProjectID(std::nullopt);
    c.restoreAppWindows();
    c.setState(RecordingState::idle());
    c.setElapsed(0);
    // A failed take reaches onIdle but never onFinished.
    if (project.status != RecordingProject::Status::failed)
        if (const auto onFinished = c.onFinished())
            onFinished(entry);
    if (const auto onIdle = c.onIdle())
        onIdle();
}

// Drops the per-take objects and sources the coordinator holds, sets the annotation mode back to
// interact and resets the clock's lock.
void FinalSave::resetTake() {
    RecordingCoordinator& c = m_coordinator;
    c.setSegments({});
    c.setPendingSources({});
    c.setSystemAudioService(nullptr);
    c.setCameraService(nullptr);
    c.setCameraPreview(nullptr);
    c.setMicrophoneService(nullptr);
    c.setWhiteboardRecorder(nullptr);
    c.setEventService(nullptr);
    c.setAnnotationOverlay(nullptr);
    c.setAnnotationSession(nullptr);
    c.setWhiteboardInputBridge(nullptr);
    c.setAnnotationModeValue(AnnotationMode::interact);
    c.setSceneDirector(nullptr);
    c.setScenes({});
    c.setSceneSourceUnavailable(std::nullopt);
    c.clock().lock().reset();
    c.setProject(std::nullopt);
    c.setPackage(std::nullopt);
    c.setConfiguration(std::nullopt);
}

}  // namespace rendivo

#pragma once

#include "model/MediaFiles.h"
#include "recording/StoppedTake.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace rendivo {

class ProjectPackage;
class RecordingCoordinator;

// The second half of a stop: what the shutdown collected becomes the
// project's media names, sidecars, duration and status; the project is
// saved once, the take is reset, the hidden windows return, the state goes
// back to idle and the project is handed over (onFinished, then onIdle).
// No failure ends it early. Its only suspension is the thumbnail.
// GUI thread.
class FinalSave {
public:
    // Added to the warnings when "project.json" could not be written.
    static QString saveWarning();

    explicit FinalSave(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    // `take` must stay alive until the task completes.
    QCoro::Task<> finish(const StoppedTake& take);

    // The names of the written screen segments and tracks (no sidecar).
    static MediaFiles trackFiles(const StoppedTake& take);
    // The larger of the take duration and the last screen frame's time.
    static double duration(const StoppedTake& take);

private:
    void earlyExit();
    void saveWhiteboard(const StoppedTake& take, const ProjectPackage& package, MediaFiles& media);
    void saveAnnotations(const StoppedTake& take, const ProjectPackage& package, MediaFiles& media);
    void resetTake();

    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo

#pragma once

#include "recording/FinalSave.h"
#include "recording/StoppedTake.h"

#include <qcoro/qcorotask.h>

namespace rendivo {

class RecordingCoordinator;

// The first half of a stop: the take is taken down in a fixed order and
// what it produced is collected. Everything up to the end of event capture
// runs without suspending; then the events file's write, the source switch,
// the stops of failed segments, every running segment, system audio,
// camera, microphone and the whiteboard recorder are awaited one at a time,
// so that every track file is finished before the final save looks at it.
// Every track but the screen's ends at the media time of the stop, however
// long the stops before its own take. Nothing here throws, logs, warns or
// records an error. GUI thread.
class TakeStop {
public:
    explicit TakeStop(RecordingCoordinator& coordinator) : m_coordinator(coordinator), m_save(coordinator) {}

    // Recording or paused only; completes after the final save. A stop in
    // any other state (a second stop included) returns at once.
    QCoro::Task<> stop();

private:
    StoppedTake takeDown();
    double closeClock();
    void endTracksAt(MediaTime end);
    void closeTeleprompter(StoppedTake& take);
    QCoro::Task<> finishEvents(StoppedTake& take);
    QCoro::Task<> stopServices(StoppedTake& take);

    RecordingCoordinator& m_coordinator;
    FinalSave m_save;
};

}  // namespace rendivo

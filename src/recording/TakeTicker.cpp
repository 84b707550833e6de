/*
 * Keeps a running take's clock, checkpoints and pause state moving, with all shared state kept in
 * the coordinator. startTicker installs a repeating timer whose callback calls the coordinator's
 * tick through a weak pointer. tick refreshes the elapsed time and counts ticks, running
 * checkpoint once every kTicksPerCheckpoint ticks. checkpoint builds a project record from the
 * current tracks and writes it to the package. pause and resume move the clock's pause and the
 * state between recording and paused.
 */
#include "recording/TakeTicker.h"

#include "model/Error.h"
#include "model/LogCategories.h"
#include "recording/RecordingCoordinator.h"
#include "recording/TakeCheckpoint.h"

#include <QPointer>

namespace rendivo {

double TakeTicker::elapsedNow() {
    RecordingClock& clock = m_coordinator.clock();
    // The time is read before lock(), so the lock is used for the elapsed call alone.
    const HostTimeNs now = clock.now();
    return clock.lock().elapsed(now);
}

void TakeTicker::startTicker() {
    QPointer<RecordingCoordinator> coordinator(&m_coordinator);
    // A timer that fires after the coordinator is deleted finds the QPointer null and does
    // nothing.
    m_coordinator.setTicker(m_coordinator.platform().timeSource.startRepeating(kTickIntervalNs, [coordinator] {
        if (coordinator)
            coordinator->tick();
    }));
}

void TakeTicker::tick() {
    RecordingCoordinator& c = m_coordinator;
    c.setElapsed(elapsedNow());
    // With ticks of 0.1 s and 100 ticks per checkpoint, a checkpoint runs every 10 s; the counter
    // is then stored as 0, not 100.
    const int ticks = c.ticksSinceCheckpoint() + 1;
    if (ticks >= kTicksPerCheckpoint) {
        c.setTicksSinceCheckpoint(0);
        checkpoint();
        return;
    }
    c.setTicksSinceCheckpoint(ticks);
}

void TakeTicker::checkpoint() {
    RecordingCoordinator& c = m_coordinator;
    // Paused takes are checkpointed too, since this checks running rather than recording.
    if (!c.state().isRunning() || !c.project() || !c.package())
        return;
    // Each flag records only whether that service or recorder exists at this moment.
    const TakeCheckpoint::Tracks tracks{
        .camera = c.cameraService() != nullptr,
        .microphone = c.microphoneService() != nullptr,
        .systemAudio = c.systemAudioService() != nullptr,
        .whiteboard = c.whiteboardRecorder() != nullptr,
    };
    // A failure is only logged; the next attempt comes after another full count of ticks.
    try {
        const RecordingProject record =
            TakeCheckpoint::record(*c.project(), TakeCheckpoint::trackList(c.segments(), tracks), c.pendingSources(),
                                   elapsedNow(), c.handControls());
        TakeCheckpoint::write(record, *c.package(), c.platform().projectFileWriter);
    } catch (const std::exception& e) {
        qCCritical(log::recording, "Checkpoint write failed: %s", qPrintable(errorInfo(e).description));
    }
}

void TakeTicker::pause() {
    RecordingCoordinator& c = m_coordinator;
    // Only from recording, so a second pause cannot call beginPause twice.
    if (!c.state().is(RecordingState::Case::recording))
        return;
    const HostTimeNs now = c.clock().now();
    c.clock().lock().beginPause(now);
    c.setState(RecordingState::paused());
    qCInfo(log::recording, "Paused at %fs", elapsedNow());
}

void TakeTicker::resume() {
    RecordingCoordinator& c = m_coordinator;
    // Only from paused, so each endPause follows a beginPause.
    if (!c.state().is(RecordingState::Case::paused))
        return;
    const HostTimeNs now = c.clock().now();
    c.clock().lock().endPause(now);
    c.setState(RecordingState::recording());
    qCInfo(log::recording, "Resumed");
}

}  // namespace rendivo

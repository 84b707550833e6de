#pragma once

#include "model/CaptureSourceSelection.h"
#include "model/RendivoError.h"
#include "platform/Completion.h"

#include <qcoro/qcorotask.h>

namespace rendivo {

class RecordingCoordinator;

// The screen track of a running take as a sequence of segments: switching
// to another capture source without a gap, and the failures of the
// segments' streams and files.
//
// A switch starts the new segment while the old one still records, takes the
// new segment's first written frame (at most 1.5 s later) as the moment of
// the switch, commits the new segment and only then stops the old one. One
// switch runs at a time; after every suspension it re-checks that the same
// take still runs, so a switch that outlives its take does nothing to the
// next one. A stream failure of the segment a switch has started but not yet
// committed is handed to the switch (`pendingSegmentFailed`); from the commit
// on, the new segment is the current one and its failures are the current
// segment's. No failure stops the take. GUI thread.
class SourceSwitching {
public:
    static constexpr int kFirstFrameTimeoutMs = 1500;
    static constexpr double kFlashSeconds = 1.8;
    static constexpr double kWriteFailureFlashSeconds = 4.0;

    explicit SourceSwitching(RecordingCoordinator& coordinator) : m_coordinator(coordinator) {}

    // True when the take records from `selection` afterwards (switched, or
    // already on it and the source is available); false when refused or failed.
    QCoro::Task<bool> switchSource(const CaptureSourceSelection& selection);
    // A segment's stream failed or its file could not be written.
    void segmentFailed(const RendivoError& error, int index);
    // Marks segment `index` stopped; no effect when there is none.
    void markSegmentStopped(int index);
    // The current source is lost: recording or paused, the first report only.
    void captureSourceUnavailable();
    // The current segment's file cannot be written: recording or paused, the first report only.
    void screenWriterFailed();

private:
    QCoro::Task<> runSwitch(const Completion<bool>& done, const CaptureSourceSelection& selection);
    // The switch proper; throws the failures that end it with a message.
    QCoro::Task<bool> switchTo(const CaptureSourceSelection& selection);
    QCoro::Task<> stopFailedSegment(const RendivoError& error, int index);
    void reportSwitchFailure(const QString& description);

    RecordingCoordinator& m_coordinator;
};

}  // namespace rendivo

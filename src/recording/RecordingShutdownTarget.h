#pragma once

#include "recording/RecordingState.h"

#include <qcoro/qcorotask.h>

namespace rendivo {

// What a safe quit needs of the recorder: where the take stands, a way to
// cancel a start that has not begun recording, and a stop to await.
// GUI thread.
class RecordingShutdownTarget {
public:
    virtual ~RecordingShutdownTarget() = default;

    virtual const RecordingState& state() const = 0;
    // Counting down: the countdown is cancelled. Preparing: the start is
    // marked cancelled, which the preparation checks at its cancellation
    // points. Any other state: nothing.
    virtual void cancelStart() = 0;
    // Recording or paused: completes once the take is saved and handed
    // over; at once in any other state.
    virtual QCoro::Task<> stop() = 0;
};

}  // namespace rendivo

#pragma once

#include "model/Homography.h"

#include <optional>

namespace rendivo {

// Where hand input goes: the annotation session's bridge or the
// whiteboard's. Held weakly by the input; the coordinator owns it.
class HandInputSink {
public:
    virtual ~HandInputSink() = default;
};

// Turns hand observations into annotation input for its sink. The tracker
// hands observations to it directly; the coordinator only configures it.
// GUI thread.
class HandInput {
public:
    virtual ~HandInput() = default;

    // Camera to screen mapping of the calibration; none without one.
    virtual const std::optional<Homography>& homography() const = 0;
    virtual bool drawingEnabled() const = 0;
    virtual void setDrawingEnabled(bool enabled) = 0;
    virtual void setUndoGestureEnabled(bool enabled) = 0;
    // Ends any stroke, hides the hand pointer and clears the state.
    virtual void reset() = 0;
    // Null: no sink.
    virtual void setSink(HandInputSink* sink) = 0;
};

}  // namespace rendivo

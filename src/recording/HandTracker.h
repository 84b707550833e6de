#pragma once

#include "platform/MediaSample.h"

#include <cstdint>
#include <functional>

namespace rendivo {

class HandInput;

struct HandTrackingStats {
    std::int64_t analysedFrames = 0;
    std::int64_t droppedFrames = 0;
    double analysisFPS = 0;
    double averageLatencyMs = 0;
};

// Hand-pose analysis of the webcam during a take. Observations are the
// annotation subsystem's own type: the coordinator never sees one; the
// tracker hands each to its input on the GUI thread while the gate allows.
class HandTracker {
public:
    virtual ~HandTracker() = default;

    // At most this many frames are analysed per second.
    virtual double maxFramesPerSecond() const = 0;
    // From any thread (the camera's analysis tap).
    virtual void submit(const VideoFrame& frame, double presentationSeconds) = 0;
    // One analysis of a blank frame.
    virtual void warmUp() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Read under the tracker's lock.
    virtual HandTrackingStats stats() const = 0;
    // Each observation goes to `input` while `gate` answers true; null input: none.
    virtual void deliverTo(HandInput* input, std::function<bool()> gate) = 0;
};

}  // namespace rendivo

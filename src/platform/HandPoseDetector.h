#pragma once

#include "model/HandJoint.h"
#include "platform/MediaSample.h"

#include <QString>

#include <functional>
#include <memory>

namespace rendivo {

// Whether a hand-pose detector can run here; `reason` says why not.
struct HandPoseAvailability {
    bool isAvailable = false;
    QString reason;

    bool operator==(const HandPoseAvailability&) const = default;
};

// Finds at most one hand in a camera picture. `detect` takes one BGRA frame
// as the camera gave it (unrotated, unmirrored) and returns the hand's
// joints as camera points (x, y in 0…1 of that frame, origin lower-left,
// y up) with confidences in 0…1, leaving out the joints it did not see. An
// empty map, or a thrown error, means no hand. One detector is used by one
// thread at a time: each tracker makes its own on its analysis queue.
class HandPoseDetector {
public:
    virtual ~HandPoseDetector() = default;

    virtual HandPoseAvailability availability() const = 0;
    virtual HandJoints detect(const VideoFrame& frame) = 0;
};

// Makes a detector on the thread that will use it; null: none can be made.
using HandPoseDetectorFactory = std::function<std::unique_ptr<HandPoseDetector>()>;

// A factory whose detectors all pass through to `detector`, for a caller
// that keeps a hand on the one detector (a test's scripted one).
HandPoseDetectorFactory sharedHandPoseDetectorFactory(std::shared_ptr<HandPoseDetector> detector);

}  // namespace rendivo

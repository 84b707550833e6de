#pragma once

#include "platform/HandPoseDetector.h"

namespace rendivo {

// A detector that is unavailable and sees no hand in any frame: for a chain
// that must run without one.
class NullHandPoseDetector final : public HandPoseDetector {
public:
    HandPoseAvailability availability() const override {
        return {false, QStringLiteral("no hand-pose detector is installed")};
    }
    HandJoints detect(const VideoFrame&) override { return {}; }

    static HandPoseDetectorFactory factory() {
        return [] { return std::make_unique<NullHandPoseDetector>(); };
    }
};

}  // namespace rendivo

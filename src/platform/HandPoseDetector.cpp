/*
 * Lets callers that each expect their own detector share one: every object the factory makes
 * forwards both calls to the same target.
 */
#include "platform/HandPoseDetector.h"

namespace rendivo {

namespace {

class SharedHandPoseDetector final : public HandPoseDetector {
public:
    explicit SharedHandPoseDetector(std::shared_ptr<HandPoseDetector> target) : m_target(std::move(target)) {}
    HandPoseAvailability availability() const override { return m_target->availability(); }
    HandJoints detect(const VideoFrame& frame) override { return m_target->detect(frame); }

private:
    std::shared_ptr<HandPoseDetector> m_target;
};

}  // namespace

HandPoseDetectorFactory sharedHandPoseDetectorFactory(std::shared_ptr<HandPoseDetector> detector) {
    return [detector = std::move(detector)]() -> std::unique_ptr<HandPoseDetector> {
        // A null target makes the factory answer null, its sign that no detector can be made.
        if (!detector)
            return nullptr;
        return std::make_unique<SharedHandPoseDetector>(detector);
    };
}

}  // namespace rendivo

/*
 * Checks the scripted detector's two replay modes, its injected failures and its shared factory,
 * and that the null detector is unavailable and sees no hand; scripted entries are keyed by
 * seconds and matched against each frame's timestamp in nanoseconds.
 */
#include "platform/NullHandPoseDetector.h"
#include "platform/ScriptedHandPoseDetector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace rendivo;

namespace {

// One wrist at the given x, y 0.5, confidence 0.9; the distinct x values tell the entries apart.
HandJoints wristAt(double x) { return {{HandJointName::wrist, HandJoint{QPointF(x, 0.5), 0.9f}}}; }

// Entries out of time order on purpose: by frame time the file order does not matter.
HandLandmarkSequence threeWrists() { return {{{1.0, wristAt(0.1)}, {3.0, wristAt(0.3)}, {2.0, wristAt(0.2)}}}; }

// Only the time varies between frames: 1.99 s becomes 1 990 000 000 ns.
VideoFrame frameAtSeconds(double seconds) {
    return VideoFrame::allocate(PixelFormat::BGRA, 16, 16, static_cast<HostTimeNs>(seconds * 1e9));
}

TEST(ScriptedHandPoseDetectorTest, ByFrameTimeAnswersTheLatestEntryAtOrBeforeTheFrame) {
    ScriptedHandPoseDetector detector(threeWrists());
    // Before the first entry (0.5 s) no hand is answered, at 1.99 s the 1.0 s entry still holds,
    // and past the last one (9.0 s) the 3.0 s entry stays.
    const std::vector<std::pair<double, HandJoints>> cases{
        {0.5, {}}, {1.0, wristAt(0.1)}, {1.99, wristAt(0.1)}, {2.0, wristAt(0.2)}, {2.5, wristAt(0.2)}, {9.0, wristAt(0.3)},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(detector.detect(frameAtSeconds(seconds)), expected) << seconds;
    // Every call counts, the empty answer at 0.5 s included.
    EXPECT_EQ(detector.detectionCount(), 6);
}

TEST(ScriptedHandPoseDetectorTest, InOrderAnswersEachEntryOnceThenNoHand) {
    ScriptedHandPoseDetector detector(threeWrists(), ScriptedHandPoseDetector::Replay::inOrder);
    // Frame times are ignored here: entries come in file order, 1.0, 3.0, 2.0, then no hand once
    // they run out.
    EXPECT_EQ(detector.detect(frameAtSeconds(50)), wristAt(0.1));
    EXPECT_EQ(detector.detect(frameAtSeconds(0)), wristAt(0.3));
    EXPECT_EQ(detector.detect(frameAtSeconds(0)), wristAt(0.2));
    EXPECT_EQ(detector.detect(frameAtSeconds(0)), HandJoints{});
}

TEST(ScriptedHandPoseDetectorTest, InjectedFailuresThrowThenReplayGoesOn) {
    ScriptedHandPoseDetector detector(threeWrists());
    detector.failNextDetections(2);
    EXPECT_THROW(detector.detect(frameAtSeconds(1)), std::runtime_error);
    EXPECT_THROW(detector.detect(frameAtSeconds(1)), std::runtime_error);
    // After the two throws the detector answers normally again.
    EXPECT_EQ(detector.detect(frameAtSeconds(1)), wristAt(0.1));
}

TEST(ScriptedHandPoseDetectorTest, SharedFactoryPassesThroughToTheOneDetector) {
    auto scripted = std::make_shared<ScriptedHandPoseDetector>(threeWrists());
    const HandPoseDetectorFactory factory = sharedHandPoseDetectorFactory(scripted);
    std::unique_ptr<HandPoseDetector> first = factory();
    std::unique_ptr<HandPoseDetector> second = factory();
    first->detect(frameAtSeconds(1));
    second->detect(frameAtSeconds(1));
    // Both products forward to the one scripted detector, so its count reaches 2.
    EXPECT_EQ(scripted->detectionCount(), 2);
    EXPECT_TRUE(first->availability().isAvailable);
}

TEST(NullHandPoseDetectorTest, IsUnavailableWithItsReasonAndSeesNoHand) {
    std::unique_ptr<HandPoseDetector> detector = NullHandPoseDetector::factory()();
    EXPECT_EQ(detector->availability(),
              (HandPoseAvailability{false, QStringLiteral("no hand-pose detector is installed")}));
    EXPECT_EQ(detector->detect(frameAtSeconds(1)), HandJoints{});
}

}  // namespace

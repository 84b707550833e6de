/*
 * Runs painted hand pictures through the installed full and lite hand models and checks what comes
 * out. For the open hand, the detected index tip has to land near the painted one and follow a
 * left-to-right mirror, and the joints have to classify as an open palm. For the fist and the
 * pointing hand, only properties that hold of any detection are checked: the joint count, the
 * confidence range and finite locations.
 */
#include "DrawnHandPicture.h"
#include "annotation/hand/HandObservation.h"
#include "platform/TfliteHandPoseDetector.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>

using namespace rendivo;
using namespace rendivo::test;

namespace {

// Both tests read the models from the detector's default folder, the same one that SetUp checks.
QString handModelFolderForDrawnHands() { return TfliteHandPoseDetector::defaultModelFolder(); }

// Painted hands through the real models. The models find the painted open
// hand; they do not reliably find the painted fist or pointing hand (their
// curled fingers are flat bands of skin), so for those only what holds of
// any detection is checked.
class HandPoseModelsTest : public testing::Test {
protected:
    // Skips the test if any model file of either variant is absent, so a machine without the
    // models reports a skip and not a failure.
    void SetUp() override {
        for (const HandModelVariant variant : {HandModelVariant::full, HandModelVariant::lite})
            for (const QString& path : TfliteHandModelRunner::modelPaths(handModelFolderForDrawnHands(), variant))
                if (!QFileInfo(path).isFile())
                    GTEST_SKIP() << "the hand models are not installed in "
                                 << handModelFolderForDrawnHands().toStdString() << "; scripts/setup installs them";
    }

    // Builds a new detector for each frame, so one picture's detection cannot carry state into the
    // next.
    static HandJoints detectOnce(HandModelVariant variant, const VideoFrame& frame) {
        TfliteHandPoseDetector detector(handModelFolderForDrawnHands(), {variant, 1});
        EXPECT_TRUE(detector.availability().isAvailable) << detector.availability().reason.toStdString();
        return detector.detect(frame);
    }
};

struct DrawnOpenHandCase {
    const char* name;
    HandModelVariant variant;
    HandPlacement placement;
};

const DrawnOpenHandCase kDrawnOpenHands[] = {
    {"full, turned 30°", HandModelVariant::full, {QPointF(0.5, 0.2), 0.28, 30}},
    {"lite, upright", HandModelVariant::lite, {QPointF(0.5, 0.2), 0.2, 0}},
    {"lite, turned 30°", HandModelVariant::lite, {QPointF(0.5, 0.2), 0.28, 30}},
};

}  // namespace

TEST_F(HandPoseModelsTest, PaintedOpenHandIsFoundWhereItIsDrawnAndNamedOpen) {
    for (const DrawnOpenHandCase& c : kDrawnOpenHands) {
        SCOPED_TRACE(c.name);
        const DrawnHand hand = drawHand(GeneratedHandPose::openPalm, c.placement);
        const HandJoints joints = detectOnce(c.variant, hand.frame);
        // A detection holds either all 14 joints or none, so a size check covers both finding the
        // hand and returning it whole.
        ASSERT_EQ(joints.size(), 14u);
        const QPointF tip = joints.at(HandJointName::indexTip).location;
        // Compares the detected index tip with the painted hand's camera point at position 8, and
        // allows 0.05 in normalised units.
        EXPECT_LT(std::hypot(tip.x() - hand.cameraPoints[8].x(), tip.y() - hand.cameraPoints[8].y()), 0.05);
        const HandObservation observation = makeHandObservation(joints, 0);
        EXPECT_TRUE(observation.isOpenPalm);
        EXPECT_FALSE(observation.isFist);

        // The picture mirrored left to right: the tip mirrored with it.
        const DrawnHand mirrored = drawHand(GeneratedHandPose::openPalm, c.placement, 640, 480, true);
        const HandJoints mirroredJoints = detectOnce(c.variant, mirrored.frame);
        ASSERT_EQ(mirroredJoints.size(), 14u);
        // Mirroring the picture flips x to 1 − x, while y stays within the same 0.05 tolerance.
        EXPECT_NEAR(mirroredJoints.at(HandJointName::indexTip).location.x(), 1.0 - tip.x(), 0.05);
        EXPECT_NEAR(mirroredJoints.at(HandJointName::indexTip).location.y(), tip.y(), 0.05);
    }
}

TEST_F(HandPoseModelsTest, PaintedFistAndPointingHandGiveEitherNoHandOrJointsInTheFrame) {
    for (const GeneratedHandPose pose : {GeneratedHandPose::fist, GeneratedHandPose::pointing}) {
        for (const HandModelVariant variant : {HandModelVariant::full, HandModelVariant::lite}) {
            const DrawnHand hand = drawHand(pose, {QPointF(0.5, 0.2), 0.28, 30});
            const HandJoints joints = detectOnce(variant, hand.frame);
            // Each joint returned here has a confidence between 0.5 and 1 and a finite location.
            EXPECT_TRUE(joints.empty() || joints.size() == 14u);
            for (const auto& [name, joint] : joints) {
                EXPECT_GE(joint.confidence, 0.5f);
                EXPECT_LE(joint.confidence, 1.0f);
                EXPECT_TRUE(std::isfinite(joint.location.x()) && std::isfinite(joint.location.y()));
            }
        }
    }
}

/*
 * Checks the hand-pose classifiers, the anchor choice, observation building and the
 * camera-to-screen point mapper against generated hands. Each classifier suite starts from a
 * generated pose, applies one small joint edit and expects a yes or no, so most cases sit just
 * either side of a distance ratio or a confidence floor. The edits move a joint along its own ray
 * from the wrist, so only its distance changes and its direction stays. A last sweep runs every
 * generated pose through ten placements to show the outcome does not depend on where the hand is,
 * how big it is or how it is turned.
 */
#include "annotation/hand/HandObservation.h"
#include "annotation/hand/HandPointMapper.h"
#include "support/HandPoseGenerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace rendivo;
using rendivo::test::GeneratedHandPose;
using rendivo::test::HandPlacement;

namespace {

using JointEdit = std::function<void(HandJoints&)>;

// Uses the default placement, so the classifier cases all start from one fixed position, size and
// rotation.
HandJoints generatedJoints(GeneratedHandPose pose) { return test::handJoints(pose, HandPlacement{}); }

// Puts `joint` on the ray from the wrist through it at `ratio` times the
// distance of `reference` from the wrist.
void placeAtRatio(HandJoints& joints, HandJointName joint, HandJointName reference, double ratio) {
    // The wrist is the origin for both distances, so the edit changes only the length of the
    // joint's ray. For example, with the reference 0.1 from the wrist and ratio 1.45, the joint
    // ends 0.145 from the wrist in its old direction.
    const QPointF wrist = joints.at(HandJointName::wrist).location;
    const QPointF ray = joints.at(joint).location - wrist;
    const QPointF base = joints.at(reference).location - wrist;
    // The joint must lie off the wrist, since this length divides below.
    const double length = std::hypot(ray.x(), ray.y());
    const double wanted = ratio * std::hypot(base.x(), base.y());
    joints[joint].location = wrist + ray * (wanted / length);
}

void setConfidence(HandJoints& joints, HandJointName joint, float confidence) { joints[joint].confidence = confidence; }

// Places the thumb tip `distance` from the index tip, away from the palm.
void thumbFromIndexTip(HandJoints& joints, double distance) {
    // Moves the thumb tip along negative x only, so `distance` is exactly the gap between the two
    // tips.
    joints[HandJointName::thumbTip].location = joints.at(HandJointName::indexTip).location + QPointF(-distance, 0);
}

double palmSize(const HandJoints& joints) {
    // Wrist to middle knuckle is the unit that the fist cases scale their thumb and size limits
    // by.
    const QPointF d = joints.at(HandJointName::middleMCP).location - joints.at(HandJointName::wrist).location;
    return std::hypot(d.x(), d.y());
}

// One classifier case: `edit` runs on the generated pose's joints before classifying, and `name`
// becomes the test's name suffix.
struct ClassifierCase {
    std::string_view name;
    GeneratedHandPose pose;
    JointEdit edit;
    bool expected;
};

// Gives each instantiated test the case's name rather than its index.
std::string classifierCaseName(const testing::TestParamInfo<ClassifierCase>& info) {
    return std::string(info.param.name);
}

const std::vector<ClassifierCase> kOpenPalmCases{
    {"Generated", GeneratedHandPose::openPalm, [](HandJoints&) {}, true},
    {"LittleFingerJustStretched", GeneratedHandPose::openPalm,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::littleTip, HandJointName::littleMCP, 1.4501); }, true},
    {"LittleFingerJustBent", GeneratedHandPose::openPalm,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::littleTip, HandJointName::littleMCP, 1.4499); }, false},
    {"IndexJustBent", GeneratedHandPose::openPalm,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::indexTip, HandJointName::indexMCP, 1.4499); }, false},
    {"ThumbJustApart", GeneratedHandPose::openPalm, [](HandJoints& j) { thumbFromIndexTip(j, 0.0801); }, true},
    {"ThumbAndIndexPointZeroFiveApart", GeneratedHandPose::openPalm,
     [](HandJoints& j) { thumbFromIndexTip(j, 0.05); }, false},
    {"ThumbJustTogether", GeneratedHandPose::openPalm, [](HandJoints& j) { thumbFromIndexTip(j, 0.0799); }, false},
    {"WristAtFloorDoesNotCount", GeneratedHandPose::openPalm,
     [](HandJoints& j) { setConfidence(j, HandJointName::wrist, 0.3f); }, false},
    {"WristJustAboveFloor", GeneratedHandPose::openPalm,
     [](HandJoints& j) { setConfidence(j, HandJointName::wrist, 0.31f); }, true},
    {"RingMCPAtFloorDoesNotCount", GeneratedHandPose::openPalm,
     [](HandJoints& j) { setConfidence(j, HandJointName::ringMCP, 0.3f); }, false},
    {"PIPIsNotUsed", GeneratedHandPose::openPalm, [](HandJoints& j) { j.erase(HandJointName::middlePIP); }, true},
    {"MissingThumb", GeneratedHandPose::openPalm, [](HandJoints& j) { j.erase(HandJointName::thumbTip); }, false},
    {"Fist", GeneratedHandPose::fist, [](HandJoints&) {}, false},
};

class OpenPalmClassifierTest : public testing::TestWithParam<ClassifierCase> {};

TEST_P(OpenPalmClassifierTest, Classifies) {
    HandJoints joints = generatedJoints(GetParam().pose);
    GetParam().edit(joints);
    // The cases expect a joint at exactly this 0.3 floor not to count (WristAtFloorDoesNotCount)
    // while 0.31 passes. The finger limit sits at 1.45 MCP distances and the thumb gap at 0.08. A
    // missing PIP leaves the result unchanged, but a missing thumb tip makes it false.
    EXPECT_EQ(classifyOpenPalm(joints, 0.3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, OpenPalmClassifierTest, testing::ValuesIn(kOpenPalmCases), classifierCaseName);

// Fist edits keep the other limits far from their boundaries: the generated
// fist's fingers lie well inside all of them.
const std::vector<ClassifierCase> kFistCases{
    {"Generated", GeneratedHandPose::fist, [](HandJoints&) {}, true},
    {"IndexJustCurled", GeneratedHandPose::fist,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::indexTip, HandJointName::indexMCP, 1.2999); }, true},
    {"IndexJustOpen", GeneratedHandPose::fist,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::indexTip, HandJointName::indexMCP, 1.3001); }, false},
    {"MiddleJustCurled", GeneratedHandPose::fist,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::middleTip, HandJointName::middleMCP, 1.1999); }, true},
    {"MiddleJustOpen", GeneratedHandPose::fist,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::middleTip, HandJointName::middleMCP, 1.2001); }, false},
    {"LittleJustOpen", GeneratedHandPose::fist,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::littleTip, HandJointName::littleMCP, 1.2001); }, false},
    {"IndexTipJustWithinPalmReach", GeneratedHandPose::fist,
     [](HandJoints& j) {
         // Index MCP far out, so that only the palm limit can refuse the tip.
         placeAtRatio(j, HandJointName::indexMCP, HandJointName::middleMCP, 1.2);
         // The tip sits 1.4499 palm lengths from the wrist while its MCP sits at 1.2, about 1.208
         // MCP lengths, well under the 1.3 curl limit. So only the 1.45 palm-reach limit decides
         // between this case and the next.
         placeAtRatio(j, HandJointName::indexTip, HandJointName::middleMCP, 1.4499);
     },
     true},
    {"IndexTipJustBeyondPalmReach", GeneratedHandPose::fist,
     [](HandJoints& j) {
         placeAtRatio(j, HandJointName::indexMCP, HandJointName::middleMCP, 1.2);
         placeAtRatio(j, HandJointName::indexTip, HandJointName::middleMCP, 1.4501);
     },
     false},
    {"PIPJustWithin", GeneratedHandPose::fist,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::ringPIP, HandJointName::ringMCP, 1.5999); }, true},
    {"PIPJustBeyond", GeneratedHandPose::fist,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::ringPIP, HandJointName::ringMCP, 1.6001); }, false},
    {"ThumbJustTucked", GeneratedHandPose::fist,
     [](HandJoints& j) {
         const QPointF mcp = j.at(HandJointName::middleMCP).location;
         // Puts the thumb tip 0.8999 palm lengths to the right of the middle knuckle, just inside
         // the 0.9 tuck limit that the next case crosses.
         j[HandJointName::thumbTip].location = mcp + QPointF(0.8999 * palmSize(j), 0);
     },
     true},
    {"ThumbJustOut", GeneratedHandPose::fist,
     [](HandJoints& j) {
         const QPointF mcp = j.at(HandJointName::middleMCP).location;
         j[HandJointName::thumbTip].location = mcp + QPointF(0.9001 * palmSize(j), 0);
     },
     false},
    {"ThumbJustOffIndexTip", GeneratedHandPose::fist,
     [](HandJoints& j) {
         const QPointF tip = j.at(HandJointName::indexTip).location;
         // A thumb tip more than 0.16 palm lengths from the index tip is still a fist. The next
         // case, at 0.1599, counts as a pinch and is refused.
         j[HandJointName::thumbTip].location = tip + QPointF(0, -0.1601 * palmSize(j));
     },
     true},
    {"ThumbOnIndexTipIsAPinch", GeneratedHandPose::fist,
     [](HandJoints& j) {
         const QPointF tip = j.at(HandJointName::indexTip).location;
         j[HandJointName::thumbTip].location = tip + QPointF(0, -0.1599 * palmSize(j));
     },
     false},
    {"PalmTooSmall", GeneratedHandPose::fist,
     [](HandJoints& j) {
         // Moves every joint toward the point (0.5, 0.5) by the factor 0.029 over the palm size,
         // read again on each pass, so the hand falls under the fist's minimum palm size.
         for (auto& [name, joint] : j)
             joint.location = QPointF(0.5, 0.5) + (joint.location - QPointF(0.5, 0.5)) * (0.029 / palmSize(j));
     },
     false},
    {"WristAtFloorCounts", GeneratedHandPose::fist,
     [](HandJoints& j) { setConfidence(j, HandJointName::wrist, 0.4f); }, true},
    {"WristJustBelowFloor", GeneratedHandPose::fist,
     [](HandJoints& j) { setConfidence(j, HandJointName::wrist, 0.39f); }, false},
    {"LittlePIPMissing", GeneratedHandPose::fist, [](HandJoints& j) { j.erase(HandJointName::littlePIP); }, false},
    {"OpenPalm", GeneratedHandPose::openPalm, [](HandJoints&) {}, false},
};

class FistClassifierTest : public testing::TestWithParam<ClassifierCase> {};

TEST_P(FistClassifierTest, Classifies) {
    HandJoints joints = generatedJoints(GetParam().pose);
    GetParam().edit(joints);
    // Here the floor is 0.4 and, unlike the open palm, a joint at exactly the floor counts
    // (WristAtFloorCounts) while 0.39 does not.
    EXPECT_EQ(classifyFist(joints, 0.4), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, FistClassifierTest, testing::ValuesIn(kFistCases), classifierCaseName);

const std::vector<ClassifierCase> kIndexExtendedCases{
    {"Pointing", GeneratedHandPose::pointing, [](HandJoints&) {}, true},
    {"JustExtended", GeneratedHandPose::pointing,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::indexTip, HandJointName::indexMCP, 1.5501); }, true},
    {"JustBent", GeneratedHandPose::pointing,
     [](HandJoints& j) { placeAtRatio(j, HandJointName::indexTip, HandJointName::indexMCP, 1.5499); }, false},
    {"IndexMCPAtFloorDoesNotCount", GeneratedHandPose::pointing,
     [](HandJoints& j) { setConfidence(j, HandJointName::indexMCP, 0.3f); }, false},
    {"Fist", GeneratedHandPose::fist, [](HandJoints&) {}, false},
};

class IndexExtendedClassifierTest : public testing::TestWithParam<ClassifierCase> {};

TEST_P(IndexExtendedClassifierTest, Classifies) {
    HandJoints joints = generatedJoints(GetParam().pose);
    GetParam().edit(joints);
    // The cases place the extension limit at 1.55 index MCP distances, and an index MCP at the 0.3
    // floor makes the answer false.
    EXPECT_EQ(classifyIndexExtended(joints, 0.3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, IndexExtendedClassifierTest, testing::ValuesIn(kIndexExtendedCases),
                         classifierCaseName);

// Takes no floor argument, yet a knuckle at 0.3 no longer qualifies. The middle knuckle comes
// first and the index knuckle second, and with neither there is no anchor.
TEST(HandAnchorPointTest, PrefersMiddleKnuckleAboveTheFloor) {
    HandJoints joints = generatedJoints(GeneratedHandPose::fist);
    const QPointF middle = joints.at(HandJointName::middleMCP).location;
    const QPointF index = joints.at(HandJointName::indexMCP).location;
    EXPECT_EQ(handAnchorPoint(joints), middle);
    setConfidence(joints, HandJointName::middleMCP, 0.3f);
    EXPECT_EQ(handAnchorPoint(joints), index);
    setConfidence(joints, HandJointName::indexMCP, 0.3f);
    EXPECT_EQ(handAnchorPoint(joints), std::nullopt);
}

TEST(HandObservationTest, NoHandGivesTheEmptyObservation) {
    // With no joints the result equals the empty observation, but it still carries the given
    // timestamp.
    const HandObservation observation = makeHandObservation({}, 2.5);
    EXPECT_EQ(observation, HandObservation::empty(2.5));
    EXPECT_EQ(observation.confidence, 0);
    EXPECT_FALSE(observation.indexTip);
}

TEST(HandObservationTest, UncertainIndexTipGivesTheEmptyObservationDespiteOtherJoints) {
    HandJoints joints = generatedJoints(GeneratedHandPose::openPalm);
    // An index tip just under the floor empties the whole observation even though every other
    // joint is confident.
    setConfidence(joints, HandJointName::indexTip, 0.29f);
    EXPECT_EQ(makeHandObservation(joints, 1.0), HandObservation::empty(1.0));
}

// For points, a joint at exactly 0.3 is kept and one at 0.29 is dropped. This differs from the
// anchor test, where a knuckle at 0.3 is passed over.
TEST(HandObservationTest, TakesPointsAtTheFloorAndLeavesOutThoseBelow) {
    HandJoints joints = generatedJoints(GeneratedHandPose::pointing);
    setConfidence(joints, HandJointName::indexTip, 0.3f);
    setConfidence(joints, HandJointName::thumbTip, 0.3f);
    setConfidence(joints, HandJointName::indexMCP, 0.29f);
    const HandObservation observation = makeHandObservation(joints, 4.0);
    EXPECT_EQ(observation.timestamp, 4.0);
    EXPECT_EQ(observation.indexTip, joints.at(HandJointName::indexTip).location);
    // The observation's confidence follows the index tip's confidence, 0.3 here, and not that of
    // the other joints.
    EXPECT_FLOAT_EQ(observation.confidence, 0.3f);
    EXPECT_EQ(observation.thumbTip, joints.at(HandJointName::thumbTip).location);
    EXPECT_FALSE(observation.indexMCP);
    EXPECT_EQ(observation.anchor, joints.at(HandJointName::middleMCP).location);
}

struct GeneratedPoseCase {
    GeneratedHandPose pose;
    bool openPalm;
    bool fist;
    bool indexExtended;
};

// Ten places, sizes and rotations across the picture.
const std::vector<HandPlacement> kTenPlacements{
    {{0.5, 0.3}, 0.15, 0},   {{0.2, 0.2}, 0.12, 20},  {{0.8, 0.25}, 0.1, -25}, {{0.4, 0.5}, 0.2, 45},
    {{0.6, 0.2}, 0.18, -45}, {{0.3, 0.4}, 0.11, 90},  {{0.7, 0.6}, 0.14, -90}, {{0.5, 0.7}, 0.13, 180},
    {{0.25, 0.6}, 0.16, 135}, {{0.75, 0.35}, 0.1, -150},
};

// Only the open palm and the pointing hand count as index extended, and only the fist counts as a
// fist. The pinch is recognised through the ratio below rather than a flag.
TEST(GeneratedHandPoseTest, EveryPoseIsClassifiedAsGeneratedWhereverItIs) {
    const std::vector<GeneratedPoseCase> poses{
        {GeneratedHandPose::openPalm, true, false, true},
        {GeneratedHandPose::fist, false, true, false},
        {GeneratedHandPose::pointing, false, false, true},
        {GeneratedHandPose::pinch, false, false, false},
    };
    for (const GeneratedPoseCase& pose : poses) {
        for (std::size_t i = 0; i < kTenPlacements.size(); ++i) {
            // Names the pose by its enum value and the placement by its index, so a failure shows
            // which of the forty combinations broke.
            SCOPED_TRACE(testing::Message() << "pose " << int(pose.pose) << ", placement " << i);
            const HandObservation observation =
                makeHandObservation(test::handJoints(pose.pose, kTenPlacements[i]), 0);
            EXPECT_EQ(observation.isOpenPalm, pose.openPalm);
            EXPECT_EQ(observation.isFist, pose.fist);
            EXPECT_EQ(observation.isIndexExtended, pose.indexExtended);
            ASSERT_TRUE(observation.indexTip && observation.thumbTip && observation.indexMCP);
            // The tip-to-tip gap is divided by the index finger length, which has a floor of 0.04.
            // For example, a 0.02 gap on a 0.1 finger gives 0.2, under 0.42, so it is a pinch. A
            // finger shorter than 0.04 is measured as 0.04, so it cannot inflate the ratio.
            const double pinchRatio = std::hypot(observation.indexTip->x() - observation.thumbTip->x(),
                                                 observation.indexTip->y() - observation.thumbTip->y()) /
                                      std::max(std::hypot(observation.indexTip->x() - observation.indexMCP->x(),
                                                          observation.indexTip->y() - observation.indexMCP->y()),
                                               0.04);
            EXPECT_EQ(pinchRatio < 0.42, pose.pose == GeneratedHandPose::pinch) << pinchRatio;
        }
    }
}

TEST(HandPointMapperTest, MirrorsWithoutAHomographyAndMapsThroughOne) {
    // Without a homography both axes are flipped, so (0.2, 0.9) maps to (0.8, 0.1).
    EXPECT_EQ(HandPointMapper{}.map(QPointF(0.2, 0.9)).x, 1 - 0.2);
    EXPECT_EQ(HandPointMapper{}.map(QPointF(0.2, 0.9)).y, 1 - 0.9);
    // Corner (0.7, 0.7) maps to (0, 0) and (0.3, 0.3) to (1, 1), so the square maps flipped and
    // scaled by 2.5.
    const std::optional<Homography> facing = Homography::from(
        {{0.7, 0.7}, {0.3, 0.7}, {0.3, 0.3}, {0.7, 0.3}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    ASSERT_TRUE(facing);
    // Traced: x = (0.7 − 0.6) / 0.4 = 0.25, and y works out the same way, hence the expected 0.25.
    const NormalizedPoint mapped = HandPointMapper{facing}.map(QPointF(0.6, 0.6));
    EXPECT_NEAR(mapped.x, 0.25, 1e-9);
    EXPECT_NEAR(mapped.y, 0.25, 1e-9);
}

}  // namespace

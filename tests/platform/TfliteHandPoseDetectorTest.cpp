/*
 * Tests the geometry, tracking and error handling of TfliteHandPoseDetector without real models,
 * by handing it CannedHandModels, a HandModelRunner whose outputs the test writes. placePalm
 * encodes one palm detection in the palm model's row layout, and setLandmark sets landmark
 * positions in 224-pixel crop coordinates. Each test then checks where detect puts joints in the
 * frame, in 0…1 coordinates with y up, and how often each model runs. DetectorWithCannedModels
 * keeps a raw pointer to the runner after the detector takes ownership, so tests can change
 * outputs between detect calls.
 */
#include "platform/TfliteHandPoseDetector.h"

#include "model/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

using namespace rendivo;

namespace {

// Canned outputs for both models, whatever the pictures; counts the runs.
class CannedHandModels final : public HandModelRunner {
public:
    std::vector<float> palmIn = std::vector<float>(192 * 192 * 3);
    std::vector<float> rows = std::vector<float>(2016 * 18, 0.0f);
    // Every score starts at -20, against the 8 that placePalm writes, so no palm is found until
    // one is placed.
    std::vector<float> scores = std::vector<float>(2016, -20.0f);
    std::vector<float> landmarkIn = std::vector<float>(224 * 224 * 3);
    // 21 landmarks of x, y and z, all at 112, the centre of a 224-pixel crop, so by default every
    // landmark sits on one point.
    std::vector<float> landmarkOut = std::vector<float>(63, 112.0f);
    float presence = 0.9f;
    int palmRuns = 0;
    int landmarkRuns = 0;
    bool failing = false;

    std::span<float> palmInput() override { return palmIn; }
    void runPalm() override {
        // Setting failing makes the palm run throw, and the warm-up in the detector's constructor
        // reports that as the reason.
        if (failing)
            throw std::runtime_error("the palm model failed");
        ++palmRuns;
    }
    std::span<const float> palmRows() const override { return rows; }
    std::span<const float> palmScores() const override { return scores; }
    std::span<float> landmarkInput() override { return landmarkIn; }
    void runLandmarks() override { ++landmarkRuns; }
    std::span<const float> landmarks() const override { return landmarkOut; }
    float handPresence() const override { return presence; }

    // One palm: its box (frame pixels, y down) and the direction from the
    // wrist to the middle-finger base, written as the palm model's row for
    // the anchor nearest the box's centre.
    void placePalm(int frameWidth, int frameHeight, QRectF box, QPointF towardsFingers) {
        std::fill(scores.begin(), scores.end(), -20.0f);
        // Letterboxes the frame into 192 × 192. For 640 × 480 the scale is 0.3 and the border is
        // (0, 24), so the box (170, 270, 60, 60) centres at model (60, 114).
        const double scale = 192.0 / std::max(frameWidth, frameHeight);
        const QPointF border((192 - frameWidth * scale) / 2, (192 - frameHeight * scale) / 2);
        const auto toModel = [&](QPointF p) { return p * scale + border; };
        const QPointF center = toModel(box.center());
        // Stride 8 anchors sit at model pixels 4, 12, …: two per cell.
        const int cellX = std::clamp(static_cast<int>(center.x() / 8), 0, 23);
        const int cellY = std::clamp(static_cast<int>(center.y() / 8), 0, 23);
        // In that example, cell (7, 14) gives anchor (14 × 24 + 7) × 2 = 686 at model (60, 116),
        // so the row stores offset (0, -2) and size 18 × 18. The index takes the first of the
        // cell's two anchors among the first 24 × 24 × 2 rows.
        const std::size_t anchor = static_cast<std::size_t>((cellY * 24 + cellX) * 2);
        const QPointF anchorPoint(cellX * 8 + 4, cellY * 8 + 4);
        scores[anchor] = 8.0f;
        float* row = rows.data() + anchor * 18;
        row[0] = static_cast<float>(center.x() - anchorPoint.x());
        row[1] = static_cast<float>(center.y() - anchorPoint.y());
        row[2] = static_cast<float>(box.width() * scale);
        row[3] = static_cast<float>(box.height() * scale);
        const QPointF unit = towardsFingers / std::hypot(towardsFingers.x(), towardsFingers.y());
        // The wrist and the middle-finger base sit 20 frame pixels behind and ahead of the box
        // centre along the direction. They are then turned into model pixels relative to the
        // anchor, like the centre offset.
        const QPointF wrist = toModel(box.center() - unit * 20.0) - anchorPoint;
        const QPointF middleBase = toModel(box.center() + unit * 20.0) - anchorPoint;
        for (int k = 0; k < 7; ++k) {
            // Of the seven keypoints, index 2 takes the middle-finger base and every other one
            // takes the wrist.
            const QPointF p = k == 2 ? middleBase : wrist;
            row[4 + 2 * k] = static_cast<float>(p.x());
            row[5 + 2 * k] = static_cast<float>(p.y());
        }
    }

    // Writes the x and y of landmark index in crop pixels and leaves its z unchanged.
    void setLandmark(int index, QPointF cropPixel) {
        landmarkOut[static_cast<std::size_t>(3 * index)] = static_cast<float>(cropPixel.x());
        landmarkOut[static_cast<std::size_t>(3 * index + 1)] = static_cast<float>(cropPixel.y());
    }
};

struct DetectorWithCannedModels {
    CannedHandModels* models = nullptr;
    std::unique_ptr<TfliteHandPoseDetector> detector;

    DetectorWithCannedModels() {
        auto owned = std::make_unique<CannedHandModels>();
        models = owned.get();
        // models stays valid only while detector lives, because detector owns the runner.
        detector = std::make_unique<TfliteHandPoseDetector>(std::move(owned));
    }
};

VideoFrame blankFrame(int width, int height) { return VideoFrame::allocate(PixelFormat::BGRA, width, height); }

// A camera point (y up) as frame pixels (y down).
QPointF framePixel(const HandJoint& joint, int width, int height) {
    // For example, location (0.25, 0.75) in a 640 × 480 frame is pixel (160, 120).
    return {joint.location.x() * width, (1.0 - joint.location.y()) * height};
}

void expectNear(QPointF actual, QPointF expected, double tolerance) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

constexpr double kDetectorDegree = std::numbers::pi / 180.0;

}  // namespace

TEST(TfliteHandPoseDetectorTest, PalmGivesTheRegionTurnedUprightShiftedAndEnlarged) {
    struct Case {
        double degrees;
        QPointF towardsFingers;  // y down
    };
    for (const Case c : {Case{0, {0, -1}}, Case{90, {1, 0}}, Case{180, {0, 1}}, Case{-45, {-1, -1}}}) {
        SCOPED_TRACE(c.degrees);
        DetectorWithCannedModels canned;
        // Wrist at the crop's centre, index base at its right edge, middle base at its top.
        canned.models->setLandmark(5, QPointF(224, 112));
        canned.models->setLandmark(9, QPointF(112, 0));
        const QRectF box(250, 180, 80, 100);
        canned.models->placePalm(640, 480, box, c.towardsFingers);

        const HandJoints joints = canned.detector->detect(blankFrame(640, 480));
        ASSERT_EQ(joints.size(), 14u);
        // The cases turn fingers pointing up, right, down and up-left into 0°, 90°, 180° and -45°.
        const double r = c.degrees * kDetectorDegree;
        const QPointF xAxis(std::cos(r), std::sin(r));
        const QPointF yAxis(-std::sin(r), std::cos(r));
        // Moved half the box's height towards the fingers; sides 2.6 × the longer side.
        const QPointF center = box.center() - yAxis * 50.0;
        const double half = 100 * 2.6 / 2;
        expectNear(framePixel(joints.at(HandJointName::wrist), 640, 480), center, 0.01);
        expectNear(framePixel(joints.at(HandJointName::indexMCP), 640, 480), center + xAxis * half, 0.01);
        expectNear(framePixel(joints.at(HandJointName::middleMCP), 640, 480), center - yAxis * half, 0.01);
    }
}

TEST(TfliteHandPoseDetectorTest, LandmarksMapBackToTheFrameWithYUp) {
    struct Case {
        int width;
        int height;
    };
    for (const Case c : {Case{640, 480}, Case{480, 640}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        DetectorWithCannedModels canned;
        // Upright palm 60 × 60 around (200, 300): region centre (200, 270), side 156.
        canned.models->placePalm(c.width, c.height, QRectF(170, 270, 60, 60), QPointF(0, -1));
        canned.models->setLandmark(4, QPointF(0, 0));
        canned.models->setLandmark(8, QPointF(224, 224));
        canned.models->setLandmark(20, QPointF(56, 168));
        const HandJoints joints = canned.detector->detect(blankFrame(c.width, c.height));
        ASSERT_EQ(joints.size(), 14u);
        const auto expectedJoint = [&](QPointF framePoint) {
            return QPointF(framePoint.x() / c.width, 1.0 - framePoint.y() / c.height);
        };
        // One hundredth of a frame pixel, in normalized x.
        const double tolerance = 0.01 / c.width;
        expectNear(joints.at(HandJointName::thumbTip).location, expectedJoint({200 - 78, 270 - 78}), tolerance);
        expectNear(joints.at(HandJointName::indexTip).location, expectedJoint({200 + 78, 270 + 78}), tolerance);
        // Crop (56, 168) is a quarter in from the left and three quarters down, which puts it 39
        // left of and 39 below the centre.
        expectNear(joints.at(HandJointName::littleTip).location, expectedJoint({200 - 39, 270 + 39}), tolerance);
        expectNear(joints.at(HandJointName::wrist).location, expectedJoint({200, 270}), tolerance);
        // Every joint's confidence is the handPresence value.
        for (const auto& [name, joint] : joints)
            EXPECT_FLOAT_EQ(joint.confidence, 0.9f);
    }
}

TEST(TfliteHandPoseDetectorTest, FramesTopLeftCornerComesOutNearZeroOne) {
    DetectorWithCannedModels canned;
    canned.models->placePalm(640, 480, QRectF(170, 270, 60, 60), QPointF(0, -1));
    // Region centre (200, 270), side 156: frame (0, 0) is this crop pixel.
    canned.models->setLandmark(8, QPointF((0 - 200) / 156.0 * 224 + 112, (0 - 270) / 156.0 * 224 + 112));
    const HandJoints joints = canned.detector->detect(blankFrame(640, 480));
    ASSERT_TRUE(joints.contains(HandJointName::indexTip));
    expectNear(joints.at(HandJointName::indexTip).location, QPointF(0, 1), 1e-4);
}

TEST(TfliteHandPoseDetectorTest, PresenceBelowOneHalfLosesTheHandAndThePalmModelRunsAgain) {
    struct Case {
        float presence;
        bool hand;
        int palmRunsOverThreeFrames;
    };
    // At 0.49 the hand is lost, so the palm model runs on each of the three frames. At 0.5 the
    // hand is kept, so the palm model runs once and later frames follow the landmarks.
    for (const Case c : {Case{0.49f, false, 3}, Case{0.5f, true, 1}}) {
        SCOPED_TRACE(c.presence);
        DetectorWithCannedModels canned;
        ASSERT_TRUE(canned.detector->availability().isAvailable);
        canned.models->placePalm(640, 480, QRectF(170, 270, 60, 60), QPointF(0, -1));
        canned.models->presence = c.presence;
        canned.models->setLandmark(0, QPointF(112, 200));
        canned.models->setLandmark(9, QPointF(112, 60));
        // Reset after construction, so the warm-up runs are not counted.
        canned.models->palmRuns = 0;
        canned.models->landmarkRuns = 0;
        for (int frame = 0; frame < 3; ++frame) {
            const HandJoints joints = canned.detector->detect(blankFrame(640, 480));
            EXPECT_EQ(!joints.empty(), c.hand);
            if (c.hand) {
                EXPECT_EQ(joints.size(), 14u);
            }
        }
        EXPECT_EQ(canned.models->palmRuns, c.palmRunsOverThreeFrames);
        // The landmark model runs on every frame in both cases.
        EXPECT_EQ(canned.models->landmarkRuns, 3);
    }
}

TEST(TfliteHandPoseDetectorTest, TrackingFollowsTheLandmarksNotThePalm) {
    DetectorWithCannedModels canned;
    canned.models->placePalm(640, 480, QRectF(170, 270, 60, 60), QPointF(0, -1));
    // An upright hand in the crop: listed landmarks span 80…144 across and 60…200 down.
    canned.models->setLandmark(0, QPointF(112, 200));
    canned.models->setLandmark(9, QPointF(112, 60));
    canned.models->setLandmark(5, QPointF(80, 70));
    canned.models->setLandmark(17, QPointF(144, 90));
    const HandJoints first = canned.detector->detect(blankFrame(640, 480));
    ASSERT_FALSE(first.empty());
    // The palm moves away; the tracked region must not follow it.
    canned.models->placePalm(640, 480, QRectF(500, 50, 60, 60), QPointF(1, 0));
    const HandJoints second = canned.detector->detect(blankFrame(640, 480));
    ASSERT_FALSE(second.empty());
    // First region: centre (200, 270), side 156, upright: crop pixel = 156/224 frame pixels.
    const double k = 156.0 / 224.0;
    // The listed landmarks give a box centred at crop (112, 130) and 140 high, which is frame
    // (200, 282.5) and 97.5 high. The region moves up a tenth of that height to y 272.8 with side
    // 195, so the wrist lands near y 349.4.
    const QPointF boxCenter(200 + (112 - 112) * k, 270 + (130 - 112) * k);
    const double boxHeight = 140 * k;
    const QPointF center = boxCenter - QPointF(0, 0.1 * boxHeight);
    const double side = 2.0 * boxHeight;
    // The wrist at crop (112, 200) in the second region.
    const QPointF wrist = center + QPointF(0, (200.0 / 224 - 0.5) * side);
    expectNear(framePixel(second.at(HandJointName::wrist), 640, 480), wrist, 0.01);
}

TEST(TfliteHandPoseDetectorTest, NoPalmNoHandAndFramesItCannotReadAreErrors) {
    DetectorWithCannedModels canned;
    // With every score at -20 there is no palm, and the landmark model does not run.
    EXPECT_TRUE(canned.detector->detect(blankFrame(320, 240)).empty());
    EXPECT_EQ(canned.models->landmarkRuns, 0);
    // Landmarks all on one point give no region to follow: the palm model looks again.
    canned.models->placePalm(320, 240, QRectF(100, 100, 60, 60), QPointF(0, -1));
    canned.models->palmRuns = 0;
    EXPECT_FALSE(canned.detector->detect(blankFrame(320, 240)).empty());
    EXPECT_FALSE(canned.detector->detect(blankFrame(320, 240)).empty());
    // One palm run per frame: each detect finds a hand, yet the next detect still needs the palm
    // model.
    EXPECT_EQ(canned.models->palmRuns, 2);
    // An NV12 frame and a default-constructed frame throw Error rather than returning no joints.
    EXPECT_THROW(canned.detector->detect(VideoFrame::allocate(PixelFormat::NV12, 64, 64)), Error);
    EXPECT_THROW(canned.detector->detect(VideoFrame{}), Error);
}

TEST(TfliteHandPoseDetectorTest, ModelsFailingTheWarmUpLeaveItUnavailableWithTheReason) {
    auto models = std::make_unique<CannedHandModels>();
    models->failing = true;
    TfliteHandPoseDetector detector(std::move(models));
    EXPECT_FALSE(detector.availability().isAvailable);
    // The runtime_error's message becomes the reason word for word.
    EXPECT_EQ(detector.availability().reason, QStringLiteral("the palm model failed"));
    EXPECT_TRUE(detector.detect(blankFrame(64, 64)).empty());
}

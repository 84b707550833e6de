/*
 * Checks the palm detection and hand region helpers in the order of their use: the anchor grid,
 * the clipped logistic score with its 0.5 cutoff, decoding raw model rows from the letterboxed
 * 192-pixel input back to frame pixels, merging overlapping detections by score, the rotation from
 * wrist to middle base, the square region built from landmarks, and the mapping between frame and
 * crop. The helpers here build score arrays in which no anchor counts as a palm, and detections
 * whose keypoints all sit at the box centre.
 */
#include "platform/HandRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace rendivo;

namespace {

// One degree in radians, so the rotation cases can be written in degrees.
constexpr double kRegionDegree = std::numbers::pi / 180.0;

// A raw score of -20 gives a logistic of about 2e-9, far below the 0.5 cutoff, so no anchor is
// kept unless a test raises its score.
std::vector<float> noPalmScores() { return std::vector<float>(handmodel::kPalmAnchorCount, -20.0f); }

// Putting every keypoint at the box centre makes merged keypoints follow the merged box centres,
// as the suppression test expects.
PalmDetection palmAt(QRectF box, double score) {
    PalmDetection palm;
    palm.box = box;
    palm.score = score;
    for (auto& keypoint : palm.keypoints)
        keypoint = box.center();
    return palm;
}

}  // namespace

TEST(HandRegionTest, AnchorsCoverBothGridsInTheModelsRowOrder) {
    const std::vector<PalmAnchor>& anchors = palmAnchors();
    // 24 × 24 × 2 = 1152 anchors, then 12 × 12 × 6 = 864, give 2016. Index 48 starts the second
    // row of the first grid, 1152 starts the second grid, 1158 is its second cell and 2015 its
    // last.
    ASSERT_EQ(anchors.size(), 2016u);
    // 24 × 24 cells of 2 anchors at stride 8, then 12 × 12 cells of 6 at stride 16.
    EXPECT_DOUBLE_EQ(anchors[0].x, 0.5 / 24);
    EXPECT_DOUBLE_EQ(anchors[1].x, 0.5 / 24);
    EXPECT_DOUBLE_EQ(anchors[2].x, 1.5 / 24);
    EXPECT_DOUBLE_EQ(anchors[48].y, 1.5 / 24);
    EXPECT_DOUBLE_EQ(anchors[1152].x, 0.5 / 12);
    EXPECT_DOUBLE_EQ(anchors[1157].x, 0.5 / 12);
    EXPECT_DOUBLE_EQ(anchors[1158].x, 1.5 / 12);
    EXPECT_DOUBLE_EQ(anchors[2015].x, 11.5 / 12);
    EXPECT_DOUBLE_EQ(anchors[2015].y, 11.5 / 12);
}

TEST(HandRegionTest, ScoresPassTheLogisticAfterClippingAndKeepFromOneHalf) {
    EXPECT_DOUBLE_EQ(palmScore(0), 0.5);
    // The raw score is clipped to ±100 before the logistic, so 1e30 and -1e30 give the values for
    // ±100 and the low end stays above zero.
    EXPECT_DOUBLE_EQ(palmScore(1e30f), 1.0 / (1.0 + std::exp(-100.0)));
    EXPECT_GT(palmScore(-1e30f), 0.0);
    EXPECT_DOUBLE_EQ(palmScore(-1e30f), 1.0 / (1.0 + std::exp(100.0)));

    // The rows stay all zero here: only the scores decide what is kept.
    std::vector<float> rows(std::size_t{handmodel::kPalmAnchorCount} * handmodel::kPalmRowValues, 0.0f);
    std::vector<float> scores = noPalmScores();
    scores[10] = 0.0f;                  // exactly 0.5: kept
    scores[11] = -0.001f;               // just below: dropped
    scores[12] = std::nanf("");         // never a palm
    const auto kept = decodePalmDetections(rows, scores, PalmLetterbox::forFrame(192, 192));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_DOUBLE_EQ(kept[0].score, 0.5);
}

TEST(HandRegionTest, DecodingLeavesTheLetterboxForFramePixels) {
    struct Case {
        int width;
        int height;
    };
    for (const Case c : {Case{640, 480}, Case{480, 640}, Case{1280, 720}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<float> rows(std::size_t{handmodel::kPalmAnchorCount} * handmodel::kPalmRowValues, 0.0f);
        std::vector<float> scores = noPalmScores();
        // Anchor 0 sits at model pixel (4, 4); the row moves the box and keypoint 2 from there.
        scores[0] = 5.0f;
        float* row = rows.data();
        row[0] = 60;   // centre x at model pixel 64
        row[1] = 92;   // centre y at model pixel 96
        row[2] = 48;
        row[3] = 24;
        // Keypoint k sits at row[4 + 2k] and row[5 + 2k], added to the anchor's (4, 4) like the
        // centre.
        row[4 + 2 * 2] = 92;  // keypoint 2 at model pixel (96, 36)
        row[5 + 2 * 2] = 32;
        const auto palms = decodePalmDetections(rows, scores, PalmLetterbox::forFrame(c.width, c.height));
        ASSERT_EQ(palms.size(), 1u);
        // For 640 × 480, scale is 0.3 and the border is (0, 24), so model centre (64, 96) maps
        // back to frame (213.3, 240).
        const double scale = 192.0 / std::max(c.width, c.height);
        const QPointF border((192 - c.width * scale) / 2, (192 - c.height * scale) / 2);
        const QPointF center = (QPointF(64, 96) - border) / scale;
        EXPECT_NEAR(palms[0].box.center().x(), center.x(), 1e-6);
        EXPECT_NEAR(palms[0].box.center().y(), center.y(), 1e-6);
        EXPECT_NEAR(palms[0].box.width(), 48 / scale, 1e-6);
        EXPECT_NEAR(palms[0].box.height(), 24 / scale, 1e-6);
        const QPointF keypoint = (QPointF(96, 36) - border) / scale;
        EXPECT_NEAR(palms[0].keypoints[2].x(), keypoint.x(), 1e-6);
        EXPECT_NEAR(palms[0].keypoints[2].y(), keypoint.y(), 1e-6);
    }
}

TEST(HandRegionTest, SuppressionMergesOverlapsWeightedByScoreAndKeepsTheRestBestFirst) {
    // The first and third overlap by 80 × 100 = 8000 over a union of 12000; the merged box keeps
    // the top score 0.9, and its left edge is (18 + 0) / 1.5 = 12.
    std::vector<PalmDetection> palms{
        palmAt(QRectF(0, 0, 100, 100), 0.6),
        palmAt(QRectF(300, 300, 50, 50), 0.7),         // apart: its own detection
        palmAt(QRectF(20, 0, 100, 100), 0.9),          // IoU 0.67 with the first
        palmAt(QRectF(0, 0, 10, 10), 0.8),             // inside the first but IoU 0.01: apart
    };
    const auto kept = suppressPalmDetections(palms);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_DOUBLE_EQ(kept[0].score, 0.9);
    EXPECT_NEAR(kept[0].box.left(), (20 * 0.9 + 0 * 0.6) / 1.5, 1e-9);
    EXPECT_NEAR(kept[0].box.width(), 100, 1e-9);
    EXPECT_NEAR(kept[0].keypoints[0].x(), (70 * 0.9 + 50 * 0.6) / 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(kept[1].score, 0.8);
    EXPECT_DOUBLE_EQ(kept[2].score, 0.7);
    EXPECT_EQ(kept[2].box, QRectF(300, 300, 50, 50));
    // A degenerate box overlaps nothing, not even itself, and still ends.
    EXPECT_EQ(suppressPalmDetections({palmAt(QRectF(5, 5, 0, 0), 0.9)}).size(), 1u);
}

TEST(HandRegionTest, RotationTurnsTheWristToMiddleBaseLineUpright) {
    struct Case {
        QPointF towardsFingers;  // y downwards
        double degrees;
    };
    for (const Case c : {Case{{0, -1}, 0}, Case{{1, 0}, 90}, Case{{0, 1}, 180}, Case{{-1, -1}, -45},
                         Case{{-1, 0}, -90}}) {
        // The direction is taken from wrist to middle base: straight up gives 0 and, with y
        // downwards, to the right gives 90 degrees.
        const double rotation = handRotation(QPointF(10, 10), QPointF(10, 10) + c.towardsFingers);
        // Compared modulo a full turn, so either +π or -π passes for the 180-degree case.
        EXPECT_NEAR(std::remainder(rotation - c.degrees * kRegionDegree, 2 * std::numbers::pi), 0, 1e-12)
            << c.degrees;
        EXPECT_GE(rotation, -std::numbers::pi);
        EXPECT_LE(rotation, std::numbers::pi);
    }
}

TEST(HandRegionTest, RegionFromLandmarksBoxesTheHandInItsOwnFrame) {
    // An upright hand whose listed landmarks span x 100…200 and y 100…300;
    // the fingertips (not listed) reach further and do not count.
    std::vector<QPointF> upright(21, QPointF(150, 200));
    // The box of the listed landmarks is 100 wide and 200 tall around (150, 200); the expected
    // centre lies 20 above that, towards the fingers, with a side of 400.
    upright[0] = QPointF(150, 300);  // wrist
    upright[9] = QPointF(150, 120);  // middle base, straight above
    upright[5] = QPointF(100, 100);
    upright[17] = QPointF(200, 150);
    upright[8] = QPointF(90, 10);
    upright[12] = QPointF(400, 0);
    const HandRegion region = handRegionFromLandmarks(upright);
    EXPECT_NEAR(region.rotation, 0, 1e-12);
    EXPECT_NEAR(region.center.x(), 150, 1e-9);
    EXPECT_NEAR(region.center.y(), 200 - 0.1 * 200, 1e-9);
    EXPECT_NEAR(region.side, 400, 1e-9);

    // The same hand turned 90° clockwise on screen about (0, 0): fingers to the right.
    std::vector<QPointF> turned;
    for (const QPointF& p : upright)
        turned.emplace_back(-p.y(), p.x());
    const HandRegion turnedRegion = handRegionFromLandmarks(turned);
    EXPECT_NEAR(turnedRegion.rotation, std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(turnedRegion.center.x(), -180, 1e-9);
    EXPECT_NEAR(turnedRegion.center.y(), 150, 1e-9);
    EXPECT_NEAR(turnedRegion.side, 400, 1e-9);
}

TEST(HandRegionTest, CropTransformAndMappingBackAreInverse) {
    const HandRegion region{QPointF(300, 200), 250, -0.7};
    const QTransform toCrop = region.frameToCrop();
    for (const QPointF crop : {QPointF(0, 0), QPointF(224, 0), QPointF(112, 112), QPointF(30, 190)}) {
        // frameToCrop must undo toFrame for points across the whole crop, including its corners
        // and middle.
        const QPointF back = toCrop.map(region.toFrame(crop));
        EXPECT_NEAR(back.x(), crop.x(), 1e-9);
        EXPECT_NEAR(back.y(), crop.y(), 1e-9);
    }
    const QPointF corner = region.toFrame(QPointF(0, 0));
    // Crop (0, 0) lands half the 250 side, 125, back from the centre along both of the region's
    // axes.
    const QPointF expected = region.center - (region.xAxis() + region.yAxis()) * 125;
    EXPECT_NEAR(corner.x(), expected.x(), 1e-9);
    EXPECT_NEAR(corner.y(), expected.y(), 1e-9);
}

#pragma once

// The geometry around the two hand models: where the palm model looks, how
// its raw rows become palm detections, and the rotated square the landmark
// model sees, found first from a palm and then from the previous frame's
// landmarks. Frame pixels, y downwards, throughout; angles in radians.

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <array>
#include <span>
#include <vector>

namespace rendivo {

// The numbers the two model versions were trained with, in one place.
namespace handmodel {

inline constexpr int kPalmInputSize = 192;
inline constexpr int kPalmAnchorCount = 2016;
inline constexpr int kPalmRowValues = 18;  // box (x, y, w, h) and 7 keypoints (x, y)
inline constexpr int kPalmKeypointCount = 7;
inline constexpr std::array<int, 4> kAnchorStrides{8, 16, 16, 16};
inline constexpr double kAnchorOffset = 0.5;
inline constexpr int kAnchorsPerCellPerLayer = 2;
inline constexpr double kBoxScale = 192.0;
inline constexpr double kScoreClip = 100.0;
inline constexpr double kPalmScoreThreshold = 0.5;
inline constexpr double kPalmSuppressionIoU = 0.3;

// Wrist and middle-finger base among the palm keypoints.
inline constexpr int kPalmRotationStart = 0;
inline constexpr int kPalmRotationEnd = 2;
inline constexpr double kTargetAngle = 1.5707963267948966;  // 90°
inline constexpr double kPalmShiftY = -0.5;
inline constexpr double kPalmRegionScale = 2.6;

inline constexpr int kLandmarkInputSize = 224;
inline constexpr int kLandmarkCount = 21;
inline constexpr double kPresenceThreshold = 0.5;
inline constexpr int kLandmarkRotationStart = 0;
inline constexpr int kLandmarkRotationEnd = 9;
inline constexpr std::array<int, 12> kRegionLandmarks{0, 1, 2, 3, 5, 6, 9, 10, 13, 14, 17, 18};
inline constexpr double kLandmarkShiftY = -0.1;
inline constexpr double kLandmarkRegionScale = 2.0;

// The blank frame a warm-up detection runs on.
inline constexpr int kWarmUpWidth = 256;
inline constexpr int kWarmUpHeight = 144;

}  // namespace handmodel

// A frame placed into the palm model's square with its aspect kept: `scale`
// frame pixels to model pixels, `offset` the zero border before the picture.
struct PalmLetterbox {
    double scale = 1;
    QPointF offset;

    static PalmLetterbox forFrame(int width, int height);
    // Model pixels (0…192) to frame pixels.
    QPointF toFrame(QPointF modelPoint) const { return (modelPoint - offset) / scale; }
};

// One anchor's centre in the palm model's square, 0…1.
struct PalmAnchor {
    double x = 0;
    double y = 0;
};

// The palm model's 2016 anchors in the order of its output rows.
const std::vector<PalmAnchor>& palmAnchors();

// A palm found in the frame: its box and keypoints in frame pixels.
struct PalmDetection {
    QRectF box;
    std::array<QPointF, handmodel::kPalmKeypointCount> keypoints{};
    double score = 0;
};

// The logistic of a raw score clipped to ±100.
double palmScore(float raw);

// Every row scoring at least the threshold, decoded and moved out of the
// letterbox into frame pixels. `rows`: 2016 × 18, `scores`: 2016.
std::vector<PalmDetection> decodePalmDetections(std::span<const float> rows, std::span<const float> scores,
                                                const PalmLetterbox& letterbox);

// Weighted non-maximum suppression: each kept detection is the score-weighted
// mean of the detections overlapping the best remaining one; best first.
std::vector<PalmDetection> suppressPalmDetections(std::vector<PalmDetection> detections);

// The rotated square the landmark model sees.
struct HandRegion {
    QPointF center;     // frame pixels
    double side = 0;    // frame pixels
    double rotation = 0;  // radians, −π…π; 0 when the fingers point up

    // The region's own axes in the frame: x to the right of the upright hand, y towards its wrist.
    QPointF xAxis() const;
    QPointF yAxis() const;
    // Landmark-model pixels (0…224 across the region) to frame pixels.
    QPointF toFrame(QPointF cropPoint) const;
    // Frame pixels to landmark-model pixels, for drawing the crop.
    QTransform frameToCrop() const;
};

// The angle that turns the line from `start` to `end` upright, −π…π.
double handRotation(QPointF start, QPointF end);

HandRegion handRegionFromPalm(const PalmDetection& palm);
// `landmarks`: the 21 landmarks in frame pixels.
HandRegion handRegionFromLandmarks(std::span<const QPointF> landmarks);

}  // namespace rendivo

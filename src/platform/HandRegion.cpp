/*
 * Turns the palm model's raw outputs into hand regions for the landmark model. A frame is
 * letterboxed into the square palm input. decodePalmDetections pairs row i and score i with anchor
 * i of palmAnchors, keeps the confident rows and maps them back to frame pixels, and
 * suppressPalmDetections merges overlapping ones by score-weighted averaging. A HandRegion, built
 * from a palm's box and two keypoints or from landmarks, is a rotated square whose frameToCrop and
 * toFrame convert between frame pixels and landmark-input pixels.
 */
#include "platform/HandRegion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rendivo {

using namespace handmodel;

namespace {

double normalizedRadians(double angle) {
    // Wraps into [-π, π); for example 4 gives floor(7.14 / 6.28) = 1, so 4 − 2π ≈ −2.28.
    return angle - 2 * std::numbers::pi * std::floor((angle + std::numbers::pi) / (2 * std::numbers::pi));
}

// Intersection over union: two 2×2 boxes sharing a 1×2 strip give 2 / (4 + 4 − 2) = 1/3; disjoint
// boxes give 0.
double overlapOverUnion(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    if (common.isEmpty())
        return 0;
    const double shared = common.width() * common.height();
    const double joined = a.width() * a.height() + b.width() * b.height() - shared;
    return joined > 0 ? shared / joined : 0;
}

QPointF rotated(QPointF p, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

// Moved along the region's own y axis by `shiftY` of `height`, then squared
// on the longer side and enlarged.
HandRegion regionAround(QPointF center, double width, double height, double rotation, double shiftY, double scale) {
    HandRegion region;
    region.rotation = rotation;
    region.center = center + region.yAxis() * (shiftY * height);
    // Example: a 100×80 box with scale 2 gives side 200; the shift uses the height before
    // squaring.
    region.side = std::max(width, height) * scale;
    return region;
}

std::vector<PalmAnchor> makePalmAnchors() {
    std::vector<PalmAnchor> anchors;
    anchors.reserve(kPalmAnchorCount);
    // Consecutive layers of one stride share a grid: their anchors sit together per cell.
    std::size_t layer = 0;
    while (layer < kAnchorStrides.size()) {
        const int stride = kAnchorStrides[layer];
        std::size_t next = layer;
        while (next < kAnchorStrides.size() && kAnchorStrides[next] == stride)
            ++next;
        const int perCell = static_cast<int>(next - layer) * kAnchorsPerCellPerLayer;
        // Cells per side round up: a stride of 8 over a 192-pixel input gives 24, so 24×24 cells
        // each hold perCell anchors.
        const int cells = (kPalmInputSize + stride - 1) / stride;
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
                for (int i = 0; i < perCell; ++i)
                    anchors.push_back({(x + kAnchorOffset) / cells, (y + kAnchorOffset) / cells});
        layer = next;
    }
    return anchors;
}

}  // namespace

PalmLetterbox PalmLetterbox::forFrame(int width, int height) {
    PalmLetterbox box;
    // The 1 keeps an empty frame from dividing by zero. With a 192 input, 1920×1080 gives scale
    // 0.1 and offset (0, 42), centring the 108-pixel-high picture.
    const int longer = std::max({width, height, 1});
    box.scale = static_cast<double>(kPalmInputSize) / longer;
    box.offset = QPointF((kPalmInputSize - width * box.scale) / 2, (kPalmInputSize - height * box.scale) / 2);
    return box;
}

const std::vector<PalmAnchor>& palmAnchors() {
    // C++ initialises a function-local static once, even when the first calls are concurrent.
    static const std::vector<PalmAnchor> anchors = makePalmAnchors();
    return anchors;
}

double palmScore(float raw) {
    // The clamp bounds the exponent of the logistic; a raw 0 gives 0.5.
    const double clipped = std::clamp(static_cast<double>(raw), -kScoreClip, kScoreClip);
    return 1.0 / (1.0 + std::exp(-clipped));
}

std::vector<PalmDetection> decodePalmDetections(std::span<const float> rows, std::span<const float> scores,
                                                const PalmLetterbox& letterbox) {
    const std::vector<PalmAnchor>& anchors = palmAnchors();
    // Short inputs truncate: only anchors that have both a score and a full row are read.
    const std::size_t count = std::min({anchors.size(), scores.size(), rows.size() / kPalmRowValues});
    // Anchors have a fixed size of 1: the raw values are offsets in model pixels.
    const double unit = kBoxScale / kPalmInputSize;
    std::vector<PalmDetection> detections;
    for (std::size_t i = 0; i < count; ++i) {
        const double score = palmScore(scores[i]);
        // Negated >= so that a NaN score is skipped too.
        if (!(score >= kPalmScoreThreshold))
            continue;
        const float* row = rows.data() + i * kPalmRowValues;
        const QPointF anchor(anchors[i].x * kPalmInputSize, anchors[i].y * kPalmInputSize);
        // Raw pairs become model pixels offset from the anchor: index 0 is the box centre, 2 and 3
        // its size, 4 onward the keypoints.
        const auto modelPoint = [&](int at) { return anchor + QPointF(row[at], row[at + 1]) / unit; };
        PalmDetection detection;
        detection.score = score;
        const QPointF center = letterbox.toFrame(modelPoint(0));
        // A size has no anchor offset, so only the letterbox scale is undone.
        const double width = row[2] / unit / letterbox.scale;
        const double height = row[3] / unit / letterbox.scale;
        detection.box = QRectF(center.x() - width / 2, center.y() - height / 2, width, height);
        for (int k = 0; k < kPalmKeypointCount; ++k)
            detection.keypoints[static_cast<std::size_t>(k)] = letterbox.toFrame(modelPoint(4 + 2 * k));
        if (std::isfinite(center.x()) && std::isfinite(center.y()) && std::isfinite(width) && std::isfinite(height))
            detections.push_back(detection);
    }
    return detections;
}

std::vector<PalmDetection> suppressPalmDetections(std::vector<PalmDetection> detections) {
    // Highest score first; stable, so ties keep model order.
    std::stable_sort(detections.begin(), detections.end(),
                     [](const PalmDetection& a, const PalmDetection& b) { return a.score > b.score; });
    std::vector<PalmDetection> kept;
    // Each round folds every detection overlapping the best one beyond kPalmSuppressionIoU into it
    // and keeps the rest for later; the front always joins, so the list shrinks and the loop ends.
    while (!detections.empty()) {
        const PalmDetection best = detections.front();
        std::vector<PalmDetection> rest;
        double weight = 0;
        QPointF topLeft, bottomRight;
        std::array<QPointF, kPalmKeypointCount> keypoints{};
        for (const PalmDetection& candidate : detections) {
            if (overlapOverUnion(best.box, candidate.box) > kPalmSuppressionIoU || &candidate == &detections.front()) {
                weight += candidate.score;
                topLeft += candidate.box.topLeft() * candidate.score;
                bottomRight += candidate.box.bottomRight() * candidate.score;
                for (std::size_t k = 0; k < keypoints.size(); ++k)
                    keypoints[k] += candidate.keypoints[k] * candidate.score;
            } else {
                rest.push_back(candidate);
            }
        }
        // The merged detection keeps the best score. Example: scores 0.9 and 0.6 with left edges
        // 10 and 20 give (9 + 12) / 1.5 = 14.
        PalmDetection merged = best;
        if (weight > 0) {
            merged.box = QRectF(topLeft / weight, bottomRight / weight);
            for (std::size_t k = 0; k < keypoints.size(); ++k)
                merged.keypoints[k] = keypoints[k] / weight;
        }
        kept.push_back(merged);
        detections = std::move(rest);
    }
    return kept;
}

QPointF HandRegion::xAxis() const { return {std::cos(rotation), std::sin(rotation)}; }

QPointF HandRegion::yAxis() const { return {-std::sin(rotation), std::cos(rotation)}; }

QPointF HandRegion::toFrame(QPointF cropPoint) const {
    // Crop pixels scale by side / input size about the crop centre: the input's centre maps to
    // `center` and its corners to the rotated square's corners.
    const double perPixel = side / kLandmarkInputSize;
    const QPointF fromCenter = cropPoint * perPixel - QPointF(side, side) / 2;
    return center + xAxis() * fromCenter.x() + yAxis() * fromCenter.y();
}

QTransform HandRegion::frameToCrop() const {
    const double perPixel = side / kLandmarkInputSize;
    const QPointF x = xAxis() * perPixel;
    const QPointF y = yAxis() * perPixel;
    const QPointF origin = toFrame(QPointF(0, 0));
    // QTransform(m11, m12, m21, m22, dx, dy) maps (x, y) to x·(m11, m12) + y·(m21, m22) + (dx,
    // dy), the same map as toFrame; its inverse takes frame pixels to crop pixels.
    const QTransform cropToFrame(x.x(), x.y(), y.x(), y.y(), origin.x(), origin.y());
    return cropToFrame.inverted();
}

double handRotation(QPointF start, QPointF end) {
    // The y difference is negated because frame y grows downward; the rotation turns that
    // start-to-end direction onto kTargetAngle, wrapped to [-π, π).
    return normalizedRadians(kTargetAngle - std::atan2(-(end.y() - start.y()), end.x() - start.x()));
}

HandRegion handRegionFromPalm(const PalmDetection& palm) {
    const double rotation = handRotation(palm.keypoints[kPalmRotationStart], palm.keypoints[kPalmRotationEnd]);
    return regionAround(palm.box.center(), palm.box.width(), palm.box.height(), rotation, kPalmShiftY,
                        kPalmRegionScale);
}

HandRegion handRegionFromLandmarks(std::span<const QPointF> landmarks) {
    // Fewer than kLandmarkCount points give a default region.
    if (landmarks.size() < static_cast<std::size_t>(kLandmarkCount))
        return {};
    const double rotation = handRotation(landmarks[kLandmarkRotationStart], landmarks[kLandmarkRotationEnd]);
    // Bounds are seeded from landmark 0 and widened over kRegionLandmarks; their centre serves
    // only as the pivot for the upright box.
    double left = landmarks[0].x(), right = left, top = landmarks[0].y(), bottom = top;
    for (const int i : kRegionLandmarks) {
        const QPointF p = landmarks[static_cast<std::size_t>(i)];
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const QPointF axisCenter((left + right) / 2, (top + bottom) / 2);
    // The box of the same landmarks in the hand's own upright frame.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const int i : kRegionLandmarks) {
        const QPointF p = rotated(landmarks[static_cast<std::size_t>(i)] - axisCenter, -rotation);
        minX = first ? p.x() : std::min(minX, p.x());
        maxX = first ? p.x() : std::max(maxX, p.x());
        minY = first ? p.y() : std::min(minY, p.y());
        maxY = first ? p.y() : std::max(maxY, p.y());
        first = false;
    }
    // The upright box's centre is turned back by the same rotation, so the result does not depend
    // on the pivot.
    const QPointF center = axisCenter + rotated(QPointF((minX + maxX) / 2, (minY + maxY) / 2), rotation);
    return regionAround(center, maxX - minX, maxY - minY, rotation, kLandmarkShiftY, kLandmarkRegionScale);
}

}  // namespace rendivo
